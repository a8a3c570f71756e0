#pragma once
// Base of every particle-script and material-script translator: the value readers, the
// property checks and the hand-over of a child object to the translator of its class.
// Translation never reports errors: what does not read or validate is skipped.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"

namespace tessera {

// The kinds validateProperty checks.
enum PUValueKind : int32_t {
    VAL_REAL = 0,
    VAL_BOOL = 1,
    VAL_UINT = 2,
    VAL_INT = 3,
    VAL_STRING = 4,
    VAL_VECTOR2 = 5,
    VAL_VECTOR3 = 6,
    VAL_VECTOR4 = 7,
    VAL_COLOURVALUE = 8,
    VAL_QUATERNION = 9,
};

class PUScriptTranslator {
public:
    using NodeIterator = PUAbstractNodeList::const_iterator;

    PUScriptTranslator() = default;
    virtual ~PUScriptTranslator() = default;

    virtual void translate(PUScriptCompiler* compiler, PUAbstractNode* node);
    // Type-specific translators answer whether they took a property or object that the
    // general translator did not know.
    virtual bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    virtual bool isSystemTranslator() const { return false; }

    // Scanf conversions of an atom's text: true when the node is an atom and one value
    // was stored. "%u" reads a leading minus sign and wraps.
    static bool getFloat(const PUAbstractNode& node, float* result);
    static bool getInt(const PUAbstractNode& node, int* result);
    static bool getUInt(const PUAbstractNode& node, unsigned int* result);
    // True for any atom; the value is true exactly for "true".
    static bool getBoolean(const PUAbstractNode& node, bool* result);
    static bool getString(const PUAbstractNode& node, std::string* result);
    // Up to `maxEntries` consecutive numbers; fails on a value that is not a number
    // and when fewer than the full count were read.
    static bool getVector2(NodeIterator i, NodeIterator end, Vec2* result, int maxEntries = 2);
    static bool getVector3(NodeIterator i, NodeIterator end, Vec3* result, int maxEntries = 3);
    static bool getVector4(NodeIterator i, NodeIterator end, Vec4* result, int maxEntries = 4);
    // Values in the order w, x, y, z.
    static bool getQuaternion(NodeIterator i, NodeIterator end, Quaternion* result, int maxEntries = 4);

    bool hasValues(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) const;
    bool hasAtMostValues(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, size_t count) const;
    bool hasValueCountIn(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, size_t minimum,
                         size_t maximum) const;
    bool isValidVector3(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) const;
    bool isValidVector4(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) const;
    bool isValidQuaternion(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) const;
    bool validateProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, PUValueKind kind) const;

    // An object that is not abstract goes to the translator of its class, if any.
    void dispatchObject(PUScriptCompiler* compiler, PUAbstractNode* node);
    // A child the general translator did not take: to the type translator, else an
    // object to its own translator and anything else to the empty report hooks.
    void offerToTypeTranslator(PUScriptCompiler* compiler, PUAbstractNode* child, PUScriptTranslator* typeTranslator);
    void reportUnexpectedNode(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {}

    // Contexts hold engine objects through their Ref base, so that a reader can tell what
    // it got: any named top-level block holds the system, whatever its class word says.
    static void setContext(PUAbstractNode* node, Ref* object) { node->context = object; }
    // The context of `node` when it is a T, else null.
    template <class T>
    static T* contextOf(const PUAbstractNode* node) {
        if (node == nullptr || node->context == nullptr) return nullptr;
        return dynamic_cast<T*>(static_cast<Ref*>(node->context));
    }
    void reportUnexpectedProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {}
};

} // namespace tessera
