#pragma once
// Sources of the built-in programs. Each is compiled behind the precision prelude and
// the built-in uniform header that GLProgram puts in front of it, so they use TS_MVPMatrix,
// TS_Texture0 and the rest without declaring them. Shared varyings: v_fragmentColor
// (lowp vec4) and v_texCoord (mediump vec2).

namespace tessera {
namespace shaders {

// Vertex stages.
extern const char* const positionUColorVert;          // u_color, u_pointSize; MVP
extern const char* const positionColorVert;           // a_color passed on; MVP
extern const char* const positionColorPointSizeVert;  // as positionColor, point size = a_texCoord.x
extern const char* const positionTextureVert;         // a_texCoord passed on; MVP
extern const char* const positionTextureColorVert;    // colour and coordinate passed on; MVP
extern const char* const positionTextureColorNoMVPVert;  // as above with the projection only
extern const char* const positionLengthTextureColorVert; // premultiplied colour, a_texcoord; MVP
extern const char* const position3DVert;              // y-flipped coordinate; MVP
extern const char* const skinPosition3DVert;          // palette skinning of the position
extern const char* const positionNormal3DVert;        // eye-space lighting varyings
extern const char* const skinPositionNormal3DVert;    // skinning, then as positionNormal3D
extern const char* const particle3DVert;              // colour, y-flipped coordinate; projection only
extern const char* const skyboxVert;                  // reflection direction from u_cameraRot
extern const char* const terrainVert;                 // coordinate and normal passed on; MVP
extern const char* const cameraClearVert;             // clip-space quad at u depth

// Fragment stages.
extern const char* const colorFrag;                   // v_fragmentColor
extern const char* const textureFrag;                 // TS_Texture0 sample
extern const char* const textureA8ColorFrag;          // colour with alpha × texture alpha
extern const char* const textureColorFrag;            // colour × texture
extern const char* const textureColorAlphaTestFrag;   // discard at or below TS_alpha_value
extern const char* const textureUColorFrag;           // texture × u_color
extern const char* const lengthTextureColorFrag;      // colour inside the unit disc
extern const char* const grayScaleFrag;               // luminance of the texture, its alpha
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const uColorFrag;                  // u_color
extern const char* const textureUColor3DFrag;         // texture × u_color
extern const char* const colorNormal3DFrag;           // u_color × lighting
extern const char* const colorNormalTexture3DFrag;    // texture × u_color × lighting
extern const char* const particleTexture3DFrag;       // texture × colour × u_color
extern const char* const particleColor3DFrag;         // colour × u_color
extern const char* const skyboxFrag;                  // u_Env along the reflection × u_color
extern const char* const terrainFrag;                 // detail textures, light map, one light
extern const char* const cameraClearFrag;             // (colour, 1)

} // namespace shaders
} // namespace tessera
