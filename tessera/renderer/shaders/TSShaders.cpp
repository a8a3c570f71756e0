/*
 * Holds the GLSL text of the 2D and 3D vertex and fragment stages as plain C strings. A vertex and
 * a fragment text fit together when every varying the fragment stage reads is declared under the
 * same name and type by the vertex stage. Matrices such as TS_MVPMatrix, the sampler TS_Texture0
 * and the MAX_..._LIGHT_NUM counts are used but not declared here, so they have to come from text
 * placed in front before compiling. The USE_NORMAL_MAPPING define must be the same for both stages
 * of a lit program, because it changes the set of varyings.
 */
#include "tessera/renderer/shaders/TSShaders.h"

#include <string>

namespace tessera {
namespace shaders {

// The lit and skinned sources share chunks; they are joined once at start-up, before
// any program is built.

// ---- 2D vertex stages -------------------------------------------------------------

const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The colour comes from each vertex and is interpolated, where positionUColorVert gives the whole
// draw one uniform colour. This stage does not write gl_PointSize, so it is not fit for drawing
// points.
const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// The point size travels in the x of the texture coordinate, so each point can have its own:
// a_texCoord (4, 0) draws a point 4 pixels wide. The y is not read.
const char* const positionColorPointSizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = a_color;
}
)";

// Writes no v_fragmentColor, so it fits textureFrag and textureUColorFrag; a fragment stage that
// reads the vertex colour would not link with it.
const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Supplies both varyings used by the tinted texture, alpha test and label stages. A fragment stage
// may leave one unread, as grayScaleFrag does with the colour.
const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// For vertices the caller already moved into world space.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = TS_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The draw node's vertices: a_texcoord (lower-case c) is not one of the bound names.
const char* const positionLengthTextureColorVert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = TS_MVPMatrix * a_position;
}
)";

// ---- 2D fragment stages -----------------------------------------------------------

const char* const colorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel goes out unchanged. Vertex colour plays no part, so fading or tinting needs one of the
// stages that multiply by a colour.
const char* const textureFrag = R"(
precision lowp float;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord);
}
)";

// Only the texture's alpha is read. An alpha-only texture samples as black in rgb, so multiplying
// whole texels, as textureColorFrag does, would blacken the result. Vertex alpha 0.5 over texel
// alpha 0.5 gives 0.25, while the vertex rgb passes through unscaled.
const char* const textureA8ColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(TS_Texture0, v_texCoord).a);
}
)";

// Multiplies channel by channel, so a white vertex colour leaves the texel as it is. The rgb is
// not scaled by the vertex alpha: with premultiplied texels, a fade to half needs the vertex
// colour (0.5, 0.5, 0.5, 0.5), not (1, 1, 1, 0.5).
const char* const textureColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(TS_Texture0, v_texCoord);
}
)";

// The test looks at the texel's own alpha before the tint, so fading the vertex colour does not
// change which pixels survive. Because it uses <=, a threshold of 0 still drops fully transparent
// texels; with 0.5, an alpha of 0.5 is dropped and 0.6 is kept. A discarded pixel writes neither
// depth nor stencil, which a merely transparent one would still do.
const char* const textureColorAlphaTestFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float TS_alpha_value;
void main()
{
    vec4 texColor = texture2D(TS_Texture0, v_texCoord);
    if (texColor.a <= TS_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// The tint is one uniform for the whole draw, so vertices need no colour attribute, but draws with
// different tints need a uniform change between them.
const char* const textureUColorFrag = R"(
precision lowp float;
uniform vec4 u_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
}
)";

// Cuts a disc out of the shape by the length of v_texcoord: step() gives 1 up to length 1 and 0
// beyond. A corner at (1, 1) has length 1.41 and vanishes, (0.5, 0.5) has 0.71 and stays, and a
// shape with (0, 0) at every vertex is filled whole. The vertex stage has already multiplied rgb
// by alpha, so the output is premultiplied and the blend function has to match. Pixels outside
// become all zeros but are not discarded.
const char* const lengthTextureColorFrag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// Rec. 709 luminance weights.
const char* const grayScaleFrag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    vec4 c = texture2D(TS_Texture0, v_texCoord);
    gl_FragColor.rgb = vec3(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b);
    gl_FragColor.a = c.a;
}
)";

// Distance field in the alpha channel; 0.5 is the glyph edge.
const char* const labelDistanceFieldNormalFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(TS_Texture0, v_texCoord).a;
    const float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Here alpha is the glyph coverage, a soft step around 0.5, and mu is the halo, which through the
// square root starts at a distance value of 0.25. At 0.36 the coverage is 0 and the root is 0.6,
// so mu is about 0.1 and the effect colour shows faintly. At 0.5 the coverage is 0.5, larger than
// mu at about 0.37, and the two colours mix evenly. Taking the larger of the two keeps the halo
// from thinning the glyph's edge.
const char* const labelDistanceFieldGlowFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(TS_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// The texture's alpha is the glyph coverage and scales only the output alpha. The rgb stays at
// full strength at soft edges, so blending has to weigh the source by its alpha; a premultiplied
// blend would brighten the edges.
const char* const labelNormalFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(TS_Texture0, v_texCoord).a);
}
)";

// Glyph coverage in alpha, outline coverage in red.
const char* const labelOutlineFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    vec4 texel = texture2D(TS_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha + fontAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// ---- 3D vertex stages -------------------------------------------------------------

const char* const position3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Three palette rows per joint; the later joints count only while the weights before
// them were above zero.
const char kSkinningPalette[] = R"(
const int SKINNING_JOINT_COUNT = 60;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];
void skinningRows(out vec4 row1, out vec4 row2, out vec4 row3)
{
    float weight = a_blendWeight[0];
    int index = int(a_blendIndex[0]) * 3;
    row1 = u_matrixPalette[index] * weight;
    row2 = u_matrixPalette[index + 1] * weight;
    row3 = u_matrixPalette[index + 2] * weight;
    weight = a_blendWeight[1];
    if (weight > 0.0) {
        index = int(a_blendIndex[1]) * 3;
        row1 += u_matrixPalette[index] * weight;
        row2 += u_matrixPalette[index + 1] * weight;
        row3 += u_matrixPalette[index + 2] * weight;
        weight = a_blendWeight[2];
        if (weight > 0.0) {
            index = int(a_blendIndex[2]) * 3;
            row1 += u_matrixPalette[index] * weight;
            row2 += u_matrixPalette[index + 1] * weight;
            row3 += u_matrixPalette[index + 2] * weight;
            weight = a_blendWeight[3];
            if (weight > 0.0) {
                index = int(a_blendIndex[3]) * 3;
                row1 += u_matrixPalette[index] * weight;
                row2 += u_matrixPalette[index + 1] * weight;
                row3 += u_matrixPalette[index + 2] * weight;
            }
        }
    }
}
vec3 skinned(vec4 row1, vec4 row2, vec4 row3, vec4 v)
{
    return vec3(dot(v, row1), dot(v, row2), dot(v, row3));
}
)";

const std::string s_skinPosition3DVert = std::string(kSkinningPalette) + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main()
{
    vec4 row1, row2, row3;
    skinningRows(row1, row2, row3);
    vec4 position = vec4(skinned(row1, row2, row3, vec4(a_position, 1.0)), 1.0);
    gl_Position = TS_MVPMatrix * position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";
// Has to stand below its string: namespace-scope objects in one source file are initialised from
// top to bottom, and c_str() needs a finished string. The string is const and lives until the
// program ends, so the pointer stays good until then. The other joined sources follow the same
// pattern.
const char* const skinPosition3DVert = s_skinPosition3DVert.c_str();

// Light varyings shared by the lit vertex and fragment stages. Without normal mapping
// they are eye-space vertex-to-light vectors; with it, every direction is expressed in
// the tangent frame of the vertex.
const char kLightVaryings[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#ifdef USE_NORMAL_MAPPING
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#else
varying vec3 v_normal;
#endif
varying mediump vec2 v_texCoord;
)";

// The light uniforms of the vertex stage and the function that fills the light
// varyings from the eye position and the eye-space frame.
const char kLightVertex[] = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif
#ifdef USE_NORMAL_MAPPING
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
vec3 toTangent(vec3 v, vec3 t, vec3 b, vec3 n)
{
    return vec3(dot(v, t), dot(v, b), dot(v, n));
}
#endif
void writeLightVaryings(vec4 ePosition, vec3 eNormal, vec3 eTangent, vec3 eBinormal)
{
#ifdef USE_NORMAL_MAPPING
    vec3 t = normalize(eTangent);
    vec3 b = normalize(eBinormal);
    vec3 n = normalize(eNormal);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
        v_dirLightDirection[i] = toTangent(u_DirLightSourceDirection[i], t, b, n);
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = toTangent(u_PointLightSourcePosition[i] - ePosition.xyz, t, b, n);
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] = toTangent(u_SpotLightSourcePosition[i] - ePosition.xyz, t, b, n);
        v_spotLightDirection[i] = toTangent(u_SpotLightSourceDirection[i], t, b, n);
    }
#endif
#else
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
    v_normal = eNormal;
#endif
}
)";

// The varyings chunk comes first because writeLightVaryings() in the second chunk assigns to them.
// Light positions are subtracted from the eye-space vertex, so the light uniforms must be in eye
// space too. With normal mapping, toTangent() projects each direction onto tangent, binormal and
// normal, which is a true change of frame only when the three are at right angles. Without it, the
// two vec3(0.0) arguments fill the signature and are not read. V is flipped: 0.25 becomes 0.75.
const std::string s_positionNormal3DVert = std::string(kLightVaryings) + kLightVertex + R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
void main()
{
    vec4 ePosition = TS_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    writeLightVaryings(ePosition, TS_NormalMatrix * a_normal, TS_NormalMatrix * a_tangent,
                       TS_NormalMatrix * a_binormal);
#else
    writeLightVaryings(ePosition, TS_NormalMatrix * a_normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * ePosition;
}
)";
const char* const positionNormal3DVert = s_positionNormal3DVert.c_str();

const std::string s_skinPositionNormal3DVert = std::string(kLightVaryings) + kLightVertex + kSkinningPalette + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
void main()
{
    vec4 row1, row2, row3;
    skinningRows(row1, row2, row3);
    vec4 position = vec4(skinned(row1, row2, row3, vec4(a_position, 1.0)), 1.0);
    vec3 normal = skinned(row1, row2, row3, vec4(a_normal, 0.0));
    vec4 ePosition = TS_MVMatrix * position;
#ifdef USE_NORMAL_MAPPING
    vec3 tangent = skinned(row1, row2, row3, vec4(a_tangent, 0.0));
    vec3 binormal = skinned(row1, row2, row3, vec4(a_binormal, 0.0));
    writeLightVaryings(ePosition, TS_NormalMatrix * normal, TS_NormalMatrix * tangent,
                       TS_NormalMatrix * binormal);
#else
    writeLightVaryings(ePosition, TS_NormalMatrix * normal, vec3(0.0), vec3(0.0));
#endif
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * ePosition;
}
)";
const char* const skinPositionNormal3DVert = s_skinPositionNormal3DVert.c_str();

// Applies TS_PMatrix alone, so the particle system's own transform must already be in the
// vertices; the model-view matrix has no effect here. V is flipped as in the other textured model
// stages.
const char* const particle3DVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    v_fragmentColor = a_color;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = TS_PMatrix * a_position;
}
)";

// Drawn at the far plane (z = w) so that the skybox sits behind everything.
const char* const skyboxVert = R"(
attribute vec3 a_position;
uniform mat4 u_cameraRot;
varying vec3 v_reflect;
void main()
{
    vec4 reflect = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = reflect.xyz;
    gl_Position = vec4(a_position.x, a_position.y, 1.0, 1.0);
}
)";

// Unlike the model stages, V is not flipped here. The normal is passed on without any matrix, so
// u_lightDir in terrainFrag has to be given in the terrain's own space, pointing from the light
// towards the ground. That stage blends four detail textures, each repeated u_detailSize times
// over the terrain, so a size above 1 needs a repeating wrap mode. The fourth layer is weighted by
// 1 - alpha: an alpha map without an alpha channel samples 1 there and hides that layer.
const char* const terrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
varying mediump vec2 v_texCoord;
varying vec3 v_normal;
void main()
{
    gl_Position = TS_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Vertices already in clip space; the depth to clear to comes as a uniform.
const char* const cameraClearVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;
uniform float depth;
varying mediump vec2 v_texCoord;
varying vec3 v_color;
void main()
{
    gl_Position = a_position;
    gl_Position.z = depth;
    gl_Position.w = 1.0;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// ---- 3D fragment stages -----------------------------------------------------------

const char* const uColorFrag = R"(
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";

// The same product as textureUColorFrag, but without a precision statement. GLSL ES has no default
// float precision in fragment stages, so there the text placed in front must set one; the same
// holds for the other 3D fragment stages that state none.
const char* const textureUColor3DFrag = R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
}
)";

// The lighting sum of the lit fragment stages. `normal` is normalised by the caller.
const char kLightFragment[] = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#ifndef USE_NORMAL_MAPPING
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
#ifndef USE_NORMAL_MAPPING
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
#define TS_HAS_LIGHTS ((MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0))
vec3 lightContribution(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}
vec4 lightingSum(vec3 normal)
{
    vec4 sum = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = normalize(v_dirLightDirection[i] * 2.0);
#else
        vec3 direction = normalize(u_DirLightSourceDirection[i] * 2.0);
#endif
        sum.rgb += lightContribution(normal, -direction, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 v = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(v, v), 0.0, 1.0);
        sum.rgb += lightContribution(normal, normalize(v_vertexToPointLightDirection[i]),
                                     u_PointLightSourceColor[i], attenuation);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 v = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(v, v), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = normalize(v_spotLightDirection[i] * 2.0);
#else
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);
#endif
        float spot = smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                dot(spotDirection, -toLight));
        attenuation = clamp(attenuation * spot, 0.0, 1.0);
        sum.rgb += lightContribution(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif
    return sum;
}
)";

// lightingSum() starts from the ambient colour and adds each light's diffuse share, keeping alpha
// at 1 so that the alpha of u_color survives. A point light fades by 1 - (distance / range)²: with
// range 10, a pixel 5 away gets 0.75 and one at 10 gets 0. When all three light counts are 0 the
// plain colour is written and the ambient light is left out as well. v_normal is declared only
// without USE_NORMAL_MAPPING, so a lit build of this stage needs that define to be off.
const std::string s_colorNormal3DFrag = std::string(kLightVaryings) + kLightFragment + R"(
uniform vec4 u_color;
void main()
{
#if TS_HAS_LIGHTS
    gl_FragColor = u_color * lightingSum(normalize(v_normal));
#else
    gl_FragColor = u_color;
#endif
}
)";
const char* const colorNormal3DFrag = s_colorNormal3DFrag.c_str();

// Normal map texels are stretched from 0..1 to -1..1, so (0.5, 0.5, 1.0) becomes (0, 0, 1), the
// unbent vertex normal in the tangent frame where the light varyings then lie. Spot lights fade
// between two cosines: with outer 0.5 and inner 0.9, a pixel whose cosine is 0.7 gets half the
// light. The outer cosine must be the smaller one, since smoothstep() is undefined otherwise.
// Directional and spot directions point away from the light, hence the minus signs in
// lightingSum().
const std::string s_colorNormalTexture3DFrag = std::string(kLightVaryings) + kLightFragment + R"(
uniform vec4 u_color;
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#endif
void main()
{
#if TS_HAS_LIGHTS
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(texture2D(u_normalTex, v_texCoord).xyz * 2.0 - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color * lightingSum(normal);
#else
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * u_color;
#endif
}
)";
const char* const colorNormalTexture3DFrag = s_colorNormalTexture3DFrag.c_str();

// Texel, particle colour and system colour multiply, so alphas of 0.5, 0.5 and 1 leave 0.25. The
// uniform can fade a whole system without touching its vertices.
const char* const particleTexture3DFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_color;
void main()
{
    gl_FragColor = texture2D(TS_Texture0, v_texCoord) * v_fragmentColor * u_color;
}
)";

// For particles without a texture. particle3DVert still writes v_texCoord, which GLSL lets a
// fragment stage ignore.
const char* const particleColor3DFrag = R"(
varying vec4 v_fragmentColor;
uniform vec4 u_color;
void main()
{
    gl_FragColor = v_fragmentColor * u_color;
}
)";

// v_reflect is a direction, and textureCube() picks the face by its largest component, so it needs
// no normalising: (2, 1, -0.5) reads the +X face. skyboxVert rotates the corner positions with a
// fourth component of 1.0, so u_cameraRot must hold no translation or the directions would shift.
// The quad lands at depth 1.0, so over a depth buffer cleared to 1.0 it passes GL_LEQUAL but not
// GL_LESS.
const char* const skyboxFrag = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;
void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// u_color is declared for the terrain's uniform table but not read.
const char* const terrainFrag = R"(
precision mediump float;
uniform vec3 u_color;
varying vec2 v_texCoord;
varying vec3 v_normal;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;
void main()
{
    vec4 lightColor = vec4(1.0);
    if (u_has_light_map > 0)
        lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// The colour is written opaque. cameraClearVert sets w to 1, so its depth uniform is a normalised
// device value: under the default depth range, 1 stores 1.0 and 0 stores 0.5. GL writes depth only
// while the depth test is enabled, so a clear that should reach the depth buffer needs the test on
// with a function that passes, such as GL_ALWAYS.
const char* const cameraClearFrag = R"(
varying vec3 v_color;
void main()
{
    gl_FragColor = vec4(v_color, 1.0);
}
)";


} // namespace shaders
} // namespace tessera
