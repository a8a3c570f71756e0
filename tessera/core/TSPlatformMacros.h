#pragma once
// Build switches (0 or 1) and the small macros every engine file shares.

#ifndef TS_ENABLE_SCRIPT_BINDING
#define TS_ENABLE_SCRIPT_BINDING 1
#endif

#ifndef TS_DEBUG
#ifdef NDEBUG
#define TS_DEBUG 0
#else
#define TS_DEBUG 1
#endif
#endif

#define TS_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define TS_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define TS_SAFE_FREE(p) do { if (p) { free(p); (p) = nullptr; } } while (0)
#define TS_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define TS_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define TS_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)

#define TS_UNUSED_PARAM(x) (void)(x)

// Engine-side assertion: logs the message and, in debug builds, aborts.
#if TS_DEBUG
#define TSASSERT(cond, msg) do { if (!(cond)) { ::tessera::log("Assert failed: %s", msg); assert(cond); } } while (0)
#else
#define TSASSERT(cond, msg) do { (void)sizeof(cond); } while (0)
#endif

#include <cassert>
#include "tessera/core/TSLog.h"
#include <cstdlib>
