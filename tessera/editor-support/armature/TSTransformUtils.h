#pragma once
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/math/TSMat4.h"

namespace studio {

class BaseData;

// Conversions between a record's transform and a matrix, and transform sums. Main thread only:
// the functions share static scratch storage.
class TransformUtils {
public:
    static void baseDataToMatrix(const BaseData* node, tessera::Mat4& matrix);
    static void baseDataToAffine(const BaseData* node, tessera::AffineTransform& transform);
    // Set x, y, the skews and the scales; the other fields stay.
    static void matrixToBaseData(const tessera::Mat4& matrix, BaseData* node);
    static void affineToBaseData(const tessera::AffineTransform& transform, BaseData* node);

    static void addBaseData(BaseData* target, const BaseData* source);
    static void subtractBaseData(BaseData* target, const BaseData* source);
    // Expresses `node` relative to `parentNode`.
    static void localFromParent(BaseData* node, const BaseData* parentNode);
};

} // namespace studio
