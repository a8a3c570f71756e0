/*
 * Converts a record's position, skews and scales to and from matrix form, and adds or subtracts
 * records field by field. Both matrix types carry the same six numbers, a 2x2 linear part and a
 * translation, so baseDataToAffine goes through baseDataToMatrix and the two reverse conversions
 * share one helper. localFromParent chains the pieces: both records become affine transforms, the
 * parent's is inverted and concatenated, and the result is split back into the record.
 */
#include "tessera/editor-support/armature/TSTransformUtils.h"

#include <cmath>

#include "tessera/editor-support/armature/TSDatas.h"

namespace studio {

namespace {

// From the linear part (a, b, c, d) and translation of a transform.
void transformUtilsToBaseData(float a, float b, float c, float d, float tx, float ty, BaseData* node)
{
    // The second axis is built as (c, d) = scaleY * (sin skewX, cos skewX), so its angle is a
    // quarter turn minus skewX, which this undoes. With c = 0 and d = 1 the angle is 1.5707964 and
    // skewX comes out as 0.
    node->skewX = -(std::atan2(d, c) - 1.5707964f);
    node->skewY = std::atan2(b, a);
    // The scales are lengths and so never negative. A mirrored axis comes back as skew instead: a
    // = -1, b = 0 gives scaleX 1 and skewY of pi.
    node->scaleX = std::sqrt(a * a + b * b);
    node->scaleY = std::sqrt(c * c + d * d);
    node->x = tx;
    node->y = ty;
}
} // namespace

void TransformUtils::baseDataToMatrix(const BaseData* node, tessera::Mat4& matrix)
{
    matrix = tessera::Mat4();
    // Opposite skews are a plain rotation, which needs just one sine and one cosine. The result
    // matches the general branch, because -sin(skewX) equals sin(skewY) here.
    if (node->skewX == -node->skewY) {
        const double sine = std::sin(static_cast<double>(node->skewX));
        const double cosine = std::cos(static_cast<double>(node->skewX));
        matrix.m[0] = static_cast<float>(node->scaleX * cosine);
        matrix.m[1] = static_cast<float>(node->scaleX * -sine);
        matrix.m[4] = static_cast<float>(node->scaleY * sine);
        matrix.m[5] = static_cast<float>(node->scaleY * cosine);
    } else {
        matrix.m[0] = static_cast<float>(node->scaleX * std::cos(static_cast<double>(node->skewY)));
        matrix.m[1] = static_cast<float>(node->scaleX * std::sin(static_cast<double>(node->skewY)));
        matrix.m[4] = static_cast<float>(node->scaleY * std::sin(static_cast<double>(node->skewX)));
        matrix.m[5] = static_cast<float>(node->scaleY * std::cos(static_cast<double>(node->skewX)));
    }
    matrix.m[12] = node->x;
    matrix.m[13] = node->y;
}

void TransformUtils::baseDataToAffine(const BaseData* node, tessera::AffineTransform& transform)
{
    tessera::Mat4 matrix;
    baseDataToMatrix(node, matrix);
    transform.a = matrix.m[0];
    transform.b = matrix.m[1];
    transform.c = matrix.m[4];
    transform.d = matrix.m[5];
    transform.tx = node->x;
    transform.ty = node->y;
}

void TransformUtils::matrixToBaseData(const tessera::Mat4& matrix, BaseData* node)
{
    transformUtilsToBaseData(matrix.m[0], matrix.m[1], matrix.m[4], matrix.m[5], matrix.m[12], matrix.m[13],
                             node);
}

void TransformUtils::affineToBaseData(const tessera::AffineTransform& transform, BaseData* node)
{
    transformUtilsToBaseData(transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty,
                             node);
}

// Scales are summed like the other fields, so a source that should change nothing needs scale 0,
// not 1.
void TransformUtils::addBaseData(BaseData* target, const BaseData* source)
{
    target->x += source->x;
    target->y += source->y;
    target->skewX += source->skewX;
    target->skewY += source->skewY;
    target->scaleX += source->scaleX;
    target->scaleY += source->scaleY;
}

void TransformUtils::subtractBaseData(BaseData* target, const BaseData* source)
{
    target->x -= source->x;
    target->y -= source->y;
    target->skewX -= source->skewX;
    target->skewY -= source->skewY;
    target->scaleX -= source->scaleX;
    target->scaleY -= source->scaleY;
}

void TransformUtils::localFromParent(BaseData* node, const BaseData* parentNode)
{
    // Locals, not the shared scratch: the XML reader calls this on the loader thread.
    tessera::AffineTransform local;
    tessera::AffineTransform parent;
    // Both records are read in full before node is overwritten at the end.
    baseDataToAffine(node, local);
    baseDataToAffine(parentNode, parent);
    parent = tessera::AffineTransformInvert(parent);
    local = tessera::AffineTransformConcat(local, parent);
    affineToBaseData(local, node);
}

} // namespace studio
