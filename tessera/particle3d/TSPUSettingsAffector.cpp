/*
 * Holds the settings of several particle affectors and fills them from script properties and
 * blocks. The first half creates the affectors, stores and copies their settings and manages the
 * dynamic attributes they own. The second half has a translator for each affector, which finds it
 * with ownerOf, matches a name, reads the value and calls a setter. A translator that does not
 * take a name or value answers false and leaves the affector as it was. Attributes pass from the
 * reader to the affector, which deletes them, so copying an affector clones them.
 */
#include "tessera/particle3d/TSPUSettingsAffector.h"

#include <new>

#include "tessera/particle3d/TSPUDynamicAttribute.h"

namespace tessera {

namespace {
// The slot owns its attribute, so the old one is deleted. Setting the same pointer again must
// return early, or the slot would keep a deleted object. Null empties the slot.
void puSettingsReplace(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute) {
    if (slot == attribute) return;
    delete slot;
    slot = attribute;
}

// Each affector deletes its own attributes, so two of them sharing one pointer would delete it
// twice. An empty slot stays empty in the copy.
PUDynamicAttribute* puSettingsClone(PUDynamicAttribute* attribute) {
    return attribute != nullptr ? attribute->clone() : nullptr;
}
} // namespace

PUAlignAffector* PUAlignAffector::create() {
    PUAlignAffector* affector = autoreleased(new (std::nothrow) PUAlignAffector());
    // Without an affector there is nothing to name and the caller gets null, so callers must check
    // the result.
    if (affector != nullptr) affector->setAffectorType("Align");
    return affector;
}

void PUAlignAffector::copyAttributesTo(PUAffector* affector) {
    // The base class copies its part first, whatever the class of the target. Only a target of
    // this class has a _resize to receive.
    PUAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<PUAlignAffector*>(affector)) target->_resize = _resize;
}

PUParticleFollower* PUParticleFollower::create() {
    PUParticleFollower* affector = autoreleased(new (std::nothrow) PUParticleFollower());
    if (affector != nullptr) affector->setAffectorType("ParticleFollower");
    return affector;
}

void PUParticleFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUParticleFollower*>(affector);
    // A target of another class keeps just the base settings copied above.
    if (target == nullptr) return;
    target->_minDistance = _minDistance;
    target->_maxDistance = _maxDistance;
}

PUTextureAnimator* PUTextureAnimator::create() {
    PUTextureAnimator* affector = autoreleased(new (std::nothrow) PUTextureAnimator());
    if (affector != nullptr) affector->setAffectorType("TextureAnimator");
    return affector;
}

void PUTextureAnimator::setAnimationTimeStep(float step) {
    _animationTimeStep = step;
    // Records that a step was given, which the value alone cannot show: a script may set the very
    // number the field already holds.
    _animationTimeStepSet = true;
}

void PUTextureAnimator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUTextureAnimator*>(affector);
    if (target == nullptr) return;
    // Written directly, not through setAnimationTimeStep, which would mark the step as set in the
    // target even when it was never set here.
    target->_animationTimeStep = _animationTimeStep;
    target->_animationTimeStepSet = _animationTimeStepSet;
    target->_textureAnimationType = _textureAnimationType;
    target->_textureCoordsStart = _textureCoordsStart;
    target->_textureCoordsEnd = _textureCoordsEnd;
    target->_startRandom = _startRandom;
}

PUColorAffector* PUColorAffector::create() {
    PUColorAffector* affector = autoreleased(new (std::nothrow) PUColorAffector());
    // The type name is spelled Colour, unlike the class name.
    if (affector != nullptr) affector->setAffectorType("Colour");
    return affector;
}

void PUColorAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUColorAffector*>(affector);
    if (target == nullptr) return;
    // The whole map is assigned, so colours the target already had are replaced, not merged.
    target->_colorMap = _colorMap;
    target->_colorOperation = _colorOperation;
}

PUScaleAffector* PUScaleAffector::create() {
    PUScaleAffector* affector = autoreleased(new (std::nothrow) PUScaleAffector());
    if (affector != nullptr) affector->setAffectorType("Scale");
    return affector;
}

// The setters take ownership, so the attributes are deleted here; delete accepts a null slot.
PUScaleAffector::~PUScaleAffector() {
    delete _dynScaleXYZ;
    delete _dynScaleX;
    delete _dynScaleY;
    delete _dynScaleZ;
}

// Takes ownership of attribute. The flag records that the slot was set, even to null, and
// copyAttributesTo copies only flagged slots.
void PUScaleAffector::setDynScaleXYZ(PUDynamicAttribute* attribute) {
    puSettingsReplace(_dynScaleXYZ, attribute);
    _dynScaleXYZSet = true;
}
// Leaves the XYZ slot and its flag alone: each of the four slots is set and copied by itself.
void PUScaleAffector::setDynScaleX(PUDynamicAttribute* attribute) {
    puSettingsReplace(_dynScaleX, attribute);
    _dynScaleXSet = true;
}
void PUScaleAffector::setDynScaleY(PUDynamicAttribute* attribute) {
    puSettingsReplace(_dynScaleY, attribute);
    _dynScaleYSet = true;
}
void PUScaleAffector::setDynScaleZ(PUDynamicAttribute* attribute) {
    puSettingsReplace(_dynScaleZ, attribute);
    _dynScaleZSet = true;
}

void PUScaleAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUScaleAffector*>(affector);
    if (target == nullptr) return;
    // A slot never set here leaves the target's attribute in place. Going through the setters
    // deletes what the target held and raises its flag.
    if (_dynScaleXYZSet) target->setDynScaleXYZ(puSettingsClone(_dynScaleXYZ));
    if (_dynScaleXSet) target->setDynScaleX(puSettingsClone(_dynScaleX));
    if (_dynScaleYSet) target->setDynScaleY(puSettingsClone(_dynScaleY));
    if (_dynScaleZSet) target->setDynScaleZ(puSettingsClone(_dynScaleZ));
    target->sinceStartSystem = sinceStartSystem;
}

PUScaleVelocityAffector* PUScaleVelocityAffector::create() {
    PUScaleVelocityAffector* affector = autoreleased(new (std::nothrow) PUScaleVelocityAffector());
    if (affector != nullptr) affector->setAffectorType("ScaleVelocity");
    return affector;
}

// The slot starts with a fixed value of 1 instead of empty, so there is an attribute before a
// script sets one.
PUScaleVelocityAffector::PUScaleVelocityAffector() {
    auto* scale = new PUDynamicAttributeFixed();
    scale->setValue(1.f);
    _dynScaleVelocity = scale;
}

PUScaleVelocityAffector::~PUScaleVelocityAffector() { delete _dynScaleVelocity; }

void PUScaleVelocityAffector::setDynScaleVelocity(PUDynamicAttribute* attribute) {
    puSettingsReplace(_dynScaleVelocity, attribute);
}

void PUScaleVelocityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUScaleVelocityAffector*>(affector);
    if (target == nullptr) return;
    // Copied without a condition: the clone replaces the fixed 1 made by the target's constructor,
    // or whatever it has held since.
    target->setDynScaleVelocity(puSettingsClone(_dynScaleVelocity));
    target->sinceStartSystem = sinceStartSystem;
    target->stopAtFlip = stopAtFlip;
}



// ---- translators ----

bool PUAlignAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // The cast is unchecked and relies on offerToTypeTranslator calling this for property nodes
    // only. The same goes for the other translateTypeProperty methods below.
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUAlignAffector>(node);
    bool flag = false;
    // The tests run left to right, so the value is read only for a matching affector and name. On
    // false, offerToTypeTranslator calls reportUnexpectedProperty, which does nothing, so the
    // property is skipped.
    if (affector == nullptr || !nameIs(property->name, "resize", "align_aff_resize") ||
        !readBool(compiler, property, &flag)) {
        return false;
    }
    affector->setResize(flag);
    return true;
}

bool PUParticleFollowerTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUParticleFollower>(node);
    // Without an affector of this class there is nowhere to store a value.
    if (affector == nullptr) return false;
    float value = 0.f;
    if (nameIs(property->name, "min_distance", "follower_min_distance")) {
        // Read into a local first, so a value that does not read leaves the distance unchanged.
        if (!readReal(compiler, property, &value)) return false;
        affector->setMinDistance(value);
        return true;
    }
    if (nameIs(property->name, "max_distance", "follower_max_distance")) {
        if (!readReal(compiler, property, &value)) return false;
        affector->setMaxDistance(value);
        return true;
    }
    return false;
}

bool PUTextureAnimatorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUTextureAnimator>(node);
    if (affector == nullptr) return false;
    const std::string& name = property->name;
    float step = 0.f;
    unsigned int index = 0;
    bool flag = false;
    std::string word;
    if (nameIs(name, "time_step", "time_step_animation")) {
        if (!readReal(compiler, property, &step)) return false;
        affector->setAnimationTimeStep(step);
    } else if (nameIs(name, "start_texture_coords_range", "texture_coords_start")) {
        if (!readUInt(compiler, property, &index)) return false;
        // The cast keeps the low 16 bits, so 65537 becomes 1. The end index below is cut the same
        // way.
        affector->setTextureCoordsStart(static_cast<uint16_t>(index));
    } else if (nameIs(name, "end_texture_coords_range", "texture_coords_end")) {
        if (!readUInt(compiler, property, &index)) return false;
        affector->setTextureCoordsEnd(static_cast<uint16_t>(index));
    } else if (name == "texture_animation_type") {
        if (!readWord(compiler, property, &word)) return false;
        if (word == "loop") {
            affector->setTextureAnimationType(PUTextureAnimator::TAT_LOOP);
        } else if (word == "up_down") {
            affector->setTextureAnimationType(PUTextureAnimator::TAT_UP_DOWN);
        } else if (word == "random") {
            affector->setTextureAnimationType(PUTextureAnimator::TAT_RANDOM);
        } else {
            // An unknown word keeps the current animation type and counts as a property that was
            // not taken.
            return false;
        }
    } else if (name == "texture_start_random") {
        if (!readBool(compiler, property, &flag)) return false;
        affector->setStartRandom(flag);
    } else {
        return false;
    }
    return true;
}

bool PUColorAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUColorAffector>(node);
    if (affector == nullptr) return false;
    if (nameIs(property->name, "time_colour", "colour_aff_time_colour")) {
        // The upper bound also protects the array below: with at most five values the last write
        // goes to index 4.
        if (!hasValueCountIn(compiler, property, 4, 5)) return false;
        // A value that does not read keeps its place and leaves 0 there.
        float values[5] = {0.f, 0.f, 0.f, 0.f, 0.f};
        size_t place = 0;
        for (const PUAbstractNode* value : property->values) {
            float number = 0.f;
            if (getFloat(*value, &number)) values[place] = number;
            ++place;
        }
        // The first number stands apart from the colour: 0.5 1 0 0 passes 0.5 and Vec4(1, 0, 0,
        // 0), since the absent fifth value stays 0.
        affector->addColor(values[0], Vec4(values[1], values[2], values[3], values[4]));
        return true;
    }
    if (property->name == "colour_operation") {
        std::string word;
        if (!readWord(compiler, property, &word)) return false;
        if (word == "set") {
            affector->setColorOperation(PUColorAffector::CAO_SET);
        } else if (word == "multiply") {
            affector->setColorOperation(PUColorAffector::CAO_MULTIPLY);
        } else {
            // As with the animation type, an unknown word changes nothing.
            return false;
        }
        return true;
    }
    return false;
}

namespace {
using PUScaleSetter = void (PUScaleAffector::*)(PUDynamicAttribute*);

// Maps a name to the setter of its slot, so the property form and the block form share one list of
// names. Null marks an unknown name.
PUScaleSetter puScaleSetterFor(const std::string& word) {
    if (word == "xyz_scale") return &PUScaleAffector::setDynScaleXYZ;
    if (word == "x_scale") return &PUScaleAffector::setDynScaleX;
    if (word == "y_scale") return &PUScaleAffector::setDynScaleY;
    if (word == "z_scale") return &PUScaleAffector::setDynScaleZ;
    return nullptr;
}
} // namespace

bool PUScaleAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUScaleAffector>(node);
    if (affector == nullptr) return false;
    if (property->name == "since_start_system") {
        bool flag = false;
        if (!readBool(compiler, property, &flag)) return false;
        affector->sinceStartSystem = flag;
        return true;
    }
    // Looked up before the attribute is read, so an unknown name returns without an attribute that
    // nobody would own.
    PUScaleSetter setter = puScaleSetterFor(property->name);
    if (setter == nullptr) return false;
    PUDynamicAttribute* attribute = readFixedAttribute(compiler, property);
    // Stops before the setter, which would accept null, empty the slot and still raise its flag.
    if (attribute == nullptr) return false;
    (affector->*setter)(attribute);
    return true;
}

// Handles the block form of a scale, where the class word of the block, such as x_scale, picks the
// slot. The cast relies on offerToTypeTranslator calling this for object nodes only.
bool PUScaleAffectorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* affector = ownerOf<PUScaleAffector>(node);
    PUScaleSetter setter = puScaleSetterFor(block->cls);
    // Both tests come before the block is translated, so its attribute has an owner to go to. On
    // false, offerToTypeTranslator passes the object on to dispatchObject.
    if (affector == nullptr || setter == nullptr) return false;
    (affector->*setter)(translateAttributeBlock(compiler, block));
    return true;
}

bool PUScaleVelocityAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUScaleVelocityAffector>(node);
    if (affector == nullptr) return false;
    bool flag = false;
    if (property->name == "velocity_scale") {
        PUDynamicAttribute* attribute = readFixedAttribute(compiler, property);
        // A null must not reach the setter: it would delete the current attribute and leave the
        // slot empty.
        if (attribute == nullptr) return false;
        affector->setDynScaleVelocity(attribute);
    } else if (property->name == "since_start_system") {
        if (!readBool(compiler, property, &flag)) return false;
        affector->sinceStartSystem = flag;
    } else if (property->name == "stop_at_flip") {
        if (!readBool(compiler, property, &flag)) return false;
        affector->stopAtFlip = flag;
    } else {
        return false;
    }
    return true;
}

bool PUScaleVelocityAffectorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* affector = ownerOf<PUScaleVelocityAffector>(node);
    // The block has the same name as the property velocity_scale; the node type decides which of
    // the two methods sees it.
    if (affector == nullptr || block->cls != "velocity_scale") return false;
    // The setter deletes the attribute held so far, at first the fixed 1, and owns the new one.
    affector->setDynScaleVelocity(translateAttributeBlock(compiler, block));
    return true;
}

} // namespace tessera
