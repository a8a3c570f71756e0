#pragma once
// Umbrella header: every public header built so far.

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSData.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSZipUtils.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSAsyncTaskPool.h"
