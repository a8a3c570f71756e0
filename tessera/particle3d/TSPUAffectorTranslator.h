#pragma once
// An "affector" block of a technique: the affector of the named type, added to the
// technique, with the properties every affector shares; the rest goes to the type's
// translator. PUTypePropertyTranslator holds the value readers the type translators
// share.

#include <string>

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUAffector;
class PUDynamicAttribute;

class PUAffectorTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PUAffector* getAffector() const { return _affector; }

private:
    bool translateCommonProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property);

    PUAffector* _affector = nullptr;  // built last, not owned
};

class PUTypePropertyTranslator : public PUScriptTranslator {
protected:
    // The affector of the block the property or block sits in, when it is a T.
    template <class T>
    static T* ownerOf(const PUAbstractNode* node) {
        return node == nullptr ? nullptr : contextOf<T>(node->parent);
    }
    // Each validates the value for its kind, then reads it; false when either fails.
    bool readReal(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, float* value) const;
    bool readBool(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, bool* value) const;
    bool readUInt(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, unsigned int* value) const;
    bool readVector3(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, Vec3* value) const;
    bool readWord(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, std::string* value) const;
    // A new fixed attribute holding the property's one real, owned by the caller; null
    // when the value does not validate or read.
    PUDynamicAttribute* readFixedAttribute(PUScriptCompiler* compiler, PUPropertyAbstractNode* property) const;
    // Translates a dynamic-attribute block and hands its attribute to the caller.
    static PUDynamicAttribute* translateAttributeBlock(PUScriptCompiler* compiler, PUObjectAbstractNode* block);
    static bool nameIs(const std::string& name, const char* word, const char* synonym = nullptr) {
        return name == word || (synonym != nullptr && name == synonym);
    }
};

} // namespace tessera
