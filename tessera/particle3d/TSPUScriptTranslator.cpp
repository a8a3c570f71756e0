/*
 * Reads values out of abstract script nodes, checks property values and routes child nodes to the
 * translator that handles them. The number readers run sscanf on the text of atom nodes, and the
 * vector readers apply the float reader to a run of values. validateProperty mostly combines a
 * count with a trial read into a scratch value, so checking changes nothing. offerToTypeTranslator
 * gives a type translator the first try at a child and falls back to dispatchObject for objects it
 * refuses.
 */
#include "tessera/particle3d/TSPUScriptTranslator.h"

#include <cstdio>

#include "tessera/particle3d/TSPUTranslateManager.h"

namespace tessera {

namespace {
// The type tag is what makes the cast valid; other node kinds give null, which the readers turn
// into false.
const PUAtomAbstractNode* puTranslatorAtom(const PUAbstractNode& node) {
    return node.type == ANT_ATOM ? static_cast<const PUAtomAbstractNode*>(&node) : nullptr;
}

template <class T>
bool puTranslatorScan(const PUAbstractNode& node, const char* format, T* result) {
    const PUAtomAbstractNode* atom = puTranslatorAtom(node);
    if (atom == nullptr) return false;
    // The format must match T. A leading number is enough: with %d, 12abc reads as 12 and 1.5 as
    // 1. Text that does not match gives 0 and empty text gives EOF; both leave result untouched.
    const int n = sscanf(atom->value.c_str(), format, result);
    return n != 0 && n != EOF;
}

// Reads up to `maxEntries` numbers into `out`; the count read, or -1 on a value that
// is not a number.
int puTranslatorFloats(PUScriptTranslator::NodeIterator i, PUScriptTranslator::NodeIterator end, float* out,
                       int maxEntries) {
    int n = 0;
    while (i != end && n < maxEntries) {
        // Numbers before a bad value are already in out by now, so the callers pass a temporary
        // array.
        if (!PUScriptTranslator::getFloat(**i, &out[n])) return -1;
        ++n;
        ++i;
    }
    return n;
}
} // namespace

void PUScriptTranslator::translate(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {}

// Taking nothing by default makes offerToTypeTranslator go on to the empty report hook.
bool PUScriptTranslator::translateTypeProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

// Refusing by default lets offerToTypeTranslator pass the object to the translator of its class.
bool PUScriptTranslator::translateTypeObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUScriptTranslator::getFloat(const PUAbstractNode& node, float* result) {
    return puTranslatorScan(node, "%f", result);
}

bool PUScriptTranslator::getInt(const PUAbstractNode& node, int* result) {
    return puTranslatorScan(node, "%d", result);
}

bool PUScriptTranslator::getUInt(const PUAbstractNode& node, unsigned int* result) {
    return puTranslatorScan(node, "%u", result);
}

bool PUScriptTranslator::getBoolean(const PUAbstractNode& node, bool* result) {
    const PUAtomAbstractNode* atom = puTranslatorAtom(node);
    if (atom == nullptr) return false;
    *result = atom->value == "true";
    return true;
}

bool PUScriptTranslator::getString(const PUAbstractNode& node, std::string* result) {
    const PUAtomAbstractNode* atom = puTranslatorAtom(node);
    if (atom == nullptr) return false;
    *result = atom->value;
    return true;
}

bool PUScriptTranslator::getVector2(NodeIterator i, NodeIterator end, Vec2* result, int maxEntries) {
    // Starting from the current values keeps the components that are not read. With maxEntries 2
    // and the single value 7, x becomes 7, y stays and the answer is false, so false does not mean
    // that result is unchanged.
    float v[2] = {result->x, result->y};
    // Capped at the array size, whatever the caller asks for.
    const int n = puTranslatorFloats(i, end, v, maxEntries < 2 ? maxEntries : 2);
    if (n < 0) return false;
    result->x = v[0];
    result->y = v[1];
    // Asking for one entry succeeds with one value. Asking for five succeeds with two, through the
    // second test, because the read was capped.
    return n == maxEntries || n > 1;
}

bool PUScriptTranslator::getVector3(NodeIterator i, NodeIterator end, Vec3* result, int maxEntries) {
    float v[3] = {result->x, result->y, result->z};
    const int n = puTranslatorFloats(i, end, v, maxEntries < 3 ? maxEntries : 3);
    // A value that is not a number ends the call before result is written.
    if (n < 0) return false;
    *result = Vec3(v[0], v[1], v[2]);
    // With maxEntries 2, two values are enough and z keeps its old value.
    return n == maxEntries || n > 2;
}

bool PUScriptTranslator::getVector4(NodeIterator i, NodeIterator end, Vec4* result, int maxEntries) {
    float v[4] = {result->x, result->y, result->z, result->w};
    const int n = puTranslatorFloats(i, end, v, maxEntries < 4 ? maxEntries : 4);
    if (n < 0) return false;
    *result = Vec4(v[0], v[1], v[2], v[3]);
    return n == maxEntries || n > 3;
}

bool PUScriptTranslator::getQuaternion(NodeIterator i, NodeIterator end, Quaternion* result, int maxEntries) {
    // Scripts put w first, so 1 0 0 0 means w = 1. The set call below therefore passes v[1] to
    // v[3] and v[0] last.
    float v[4] = {result->w, result->x, result->y, result->z};
    const int n = puTranslatorFloats(i, end, v, maxEntries < 4 ? maxEntries : 4);
    if (n < 0) return false;
    result->set(v[1], v[2], v[3], v[0]);
    return n == maxEntries || n > 3;
}

bool PUScriptTranslator::hasValues(PUScriptCompiler* /*compiler*/, PUPropertyAbstractNode* property) const {
    return !property->values.empty();
}

bool PUScriptTranslator::hasAtMostValues(PUScriptCompiler* /*compiler*/, PUPropertyAbstractNode* property,
                                         size_t count) const {
    return property->values.size() <= count;
}

bool PUScriptTranslator::hasValueCountIn(PUScriptCompiler* /*compiler*/, PUPropertyAbstractNode* property,
                                         size_t minimum, size_t maximum) const {
    // Both bounds are included.
    const size_t count = property->values.size();
    return count >= minimum && count <= maximum;
}

bool PUScriptTranslator::isValidVector3(PUScriptCompiler* /*compiler*/, PUPropertyAbstractNode* property) const {
    Vec3 scratch;
    // Needs three numbers but ignores further values, so validateProperty limits the count as
    // well.
    return getVector3(property->values.begin(), property->values.end(), &scratch, 3);
}

bool PUScriptTranslator::isValidVector4(PUScriptCompiler* /*compiler*/, PUPropertyAbstractNode* property) const {
    Vec4 scratch;
    return getVector4(property->values.begin(), property->values.end(), &scratch, 4);
}

bool PUScriptTranslator::isValidQuaternion(PUScriptCompiler* /*compiler*/,
                                           PUPropertyAbstractNode* property) const {
    Quaternion scratch;
    return getQuaternion(property->values.begin(), property->values.end(), &scratch, 4);
}

bool PUScriptTranslator::validateProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property,
                                          PUValueKind kind) const {
    // front() below needs at least one value.
    if (!hasValues(compiler, property)) return false;
    const size_t count = property->values.size();
    const PUAbstractNode& first = *property->values.front();
    switch (kind) {
    case VAL_REAL: {
        float value = 0.f;
        return count == 1 && getFloat(first, &value);
    }
    case VAL_BOOL:
        // Any single atom passes, since getBoolean reads every text other than true as false.
        return count == 1 && first.type == ANT_ATOM;
    case VAL_UINT: {
        unsigned int value = 0;
        return count == 1 && getUInt(first, &value);
    }
    case VAL_INT: {
        int value = 0;
        return count == 1 && getInt(first, &value);
    }
    case VAL_STRING:
        // The node kind is not checked here; getString still fails on a node that is not an atom.
        return count == 1;
    case VAL_VECTOR2: {
        Vec2 scratch;
        // The count test shuts out a third value and the reader needs two numbers, so exactly two
        // pass. The vector and quaternion cases below work the same way.
        return count <= 2 && getVector2(property->values.begin(), property->values.end(), &scratch, 2);
    }
    case VAL_VECTOR3:
        return count <= 3 && isValidVector3(compiler, property);
    case VAL_VECTOR4:
        return count <= 4 && isValidVector4(compiler, property);
    case VAL_COLOURVALUE:
        // Checks only how many values there are; whether they are numbers shows when they are
        // read.
        return count == 3 || count == 4;
    case VAL_QUATERNION:
        return count <= 4 && isValidQuaternion(compiler, property);
    }
    return false;
}

void PUScriptTranslator::dispatchObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (node->type != ANT_OBJECT) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    if (object->abstract) return;
    PUScriptTranslator* translator = PUTranslateManager::getInstance()->findTranslator(node);
    if (translator != nullptr) translator->translate(compiler, node);
}

// typeTranslator must not be null. The type tests here let the type translators cast the child
// without checking it again.
void PUScriptTranslator::offerToTypeTranslator(PUScriptCompiler* compiler, PUAbstractNode* child,
                                               PUScriptTranslator* typeTranslator) {
    if (child->type == ANT_OBJECT) {
        // Only a refused object is dispatched, so one that was taken is not translated a second
        // time.
        if (!typeTranslator->translateTypeObject(compiler, child)) dispatchObject(compiler, child);
    } else if (child->type == ANT_PROPERTY) {
        if (!typeTranslator->translateTypeProperty(compiler, child)) reportUnexpectedProperty(compiler, child);
    } else {
        reportUnexpectedNode(compiler, child);
    }
}

} // namespace tessera
