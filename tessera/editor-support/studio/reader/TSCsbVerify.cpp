/*
 * Checks the structure of a csb buffer, so that readers can cast its tables without leaving the
 * buffer. verifyCsbBuffer runs a flatbuffers Verifier with CsbDocumentCheck as root, which checks
 * the document's fields and passes the node tree to csbVerifyNodeTree. That function recurses
 * through the children and checks each node's options as the table type its reader expects, chosen
 * by engineReaderClass and csbOptionsCheckFor. One verifier carries the depth and table counts
 * through the whole walk, and the first failed check ends it.
 */
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"

#include <string>
#include <utility>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"

namespace studio {

namespace {

// Also bounds the recursion of csbVerifyNodeTree. The document is level 1 and the n-th nested node
// level n + 1, so 127 nested nodes without options reach 128 and one more is refused; options and
// their data take further levels below their node.
constexpr flatbuffers::uoffset_t csbVerifyMaxDepth = 128;
// 1,048,576 tables. Several offsets may lead to one table, which counts again on each visit, so
// this bounds the work even for a small buffer.
constexpr flatbuffers::uoffset_t csbVerifyMaxTables = 1u << 20;

const flatbuffers::Table* csbVerifyAsTable(const void* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

using CsbOptionsCheck = bool (*)(flatbuffers::Verifier&, const flatbuffers::Table*);

// Binds a concrete options type to the one signature that the lookup lists store. VerifyTable
// accepts a null table.
template <typename Options>
bool csbVerifyOptionsAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* data)
{
    return verifier.VerifyTable(reinterpret_cast<const Options*>(data));
}

// The check of the table that the engine's reader of `className` reads; none when that reader
// is not one of the engine's.
CsbOptionsCheck csbOptionsCheckFor(const std::string& className)
{
    // Compared with the name exactly as stored, before mapOldClassName is applied.
    static const std::pair<const char*, CsbOptionsCheck> ownNames[] = {
        {"SingleNode", csbVerifyOptionsAs<csb::SingleNodeOptions>},
        {"Sprite", csbVerifyOptionsAs<csb::SpriteOptions>},
        {"Particle", csbVerifyOptionsAs<csb::ParticleSystemOptions>},
        {"GameMap", csbVerifyOptionsAs<csb::GameMapOptions>},
        {"ProjectNode", csbVerifyOptionsAs<csb::ProjectNodeOptions>},
        {"SimpleAudio", csbVerifyOptionsAs<csb::ComAudioOptions>},
    };
    static const std::pair<const char*, CsbOptionsCheck> mappedNames[] = {
        {"Button", csbVerifyOptionsAs<csb::ButtonOptions>},
        {"ImageView", csbVerifyOptionsAs<csb::ImageViewOptions>},
        {"Text", csbVerifyOptionsAs<csb::TextOptions>},
        {"Layout", csbVerifyOptionsAs<csb::PanelOptions>},
        {"ScrollView", csbVerifyOptionsAs<csb::ScrollViewOptions>},
        {"ListView", csbVerifyOptionsAs<csb::ListViewOptions>},
        {"PageView", csbVerifyOptionsAs<csb::PageViewOptions>},
        {"CheckBox", csbVerifyOptionsAs<csb::CheckBoxOptions>},
        {"Slider", csbVerifyOptionsAs<csb::SliderOptions>},
        {"LoadingBar", csbVerifyOptionsAs<csb::LoadingBarOptions>},
        {"TextField", csbVerifyOptionsAs<csb::TextFieldOptions>},
        {"TextAtlas", csbVerifyOptionsAs<csb::TextAtlasOptions>},
        {"TextBMFont", csbVerifyOptionsAs<csb::TextBMFontOptions>},
        {"ArmatureNode", csbVerifyOptionsAs<csb::ArmatureNodeOptions>},
        {"BoneNode", csbVerifyOptionsAs<csb::BoneOptions>},
        {"SkeletonNode", csbVerifyOptionsAs<csb::BoneOptions>},
        {"Node3D", csbVerifyOptionsAs<csb::Node3DOptions>},
        {"Sprite3D", csbVerifyOptionsAs<csb::Sprite3DOptions>},
        {"Particle3D", csbVerifyOptionsAs<csb::Particle3DOptions>},
        {"UserCamera", csbVerifyOptionsAs<csb::UserCameraOptions>},
        {"Light3D", csbVerifyOptionsAs<csb::Light3DOptions>},
        {"GameNode3D", csbVerifyOptionsAs<csb::GameNode3DOptions>},
        {"Node", csbVerifyOptionsAs<csb::WidgetOptions>},
        {"Widget", csbVerifyOptionsAs<csb::WidgetOptions>},
    };
    for (const auto& entry : ownNames)
        if (className == entry.first) return entry.second;
    // The second list is searched by mapped name, so an entry there has to use the name that
    // mapOldClassName returns.
    const std::string type = tessera::CsbLoader::mapOldClassName(className);
    for (const auto& entry : mappedNames)
        if (type == entry.first) return entry.second;
    return nullptr;
}

// The options of one node, checked as the table that the reader of `className` reads. *known
// is false when that reader is none of the engine's: nothing is checked then.
bool csbVerifyNodeOptions(flatbuffers::Verifier& verifier, const std::string& className,
                          const flatbuffers::Table* data, bool* known)
{
    const CsbOptionsCheck check = csbOptionsCheckFor(className);
    *known = check != nullptr;
    return check == nullptr || check(verifier, data);
}

bool csbVerifyNodeTree(flatbuffers::Verifier& verifier, const csb::NodeTree* tree)
{
    // An absent tree is valid; VerifyOffset likewise accepts a field that is not set.
    if (tree == nullptr) return true;
    const flatbuffers::Table* table = csbVerifyAsTable(tree);
    if (!table->VerifyTableStart(verifier)) return false;
    // The order matters: the offset is checked first, and only then does the accessor follow it to
    // the string. Short-circuit evaluation keeps a failed offset from being followed.
    if (!table->VerifyOffset(verifier, csb::NodeTree::VT_CLASSNAME) || !verifier.VerifyString(tree->classname()))
        return false;
    if (!table->VerifyOffset(verifier, csb::NodeTree::VT_CUSTOMCLASSNAME) ||
        !verifier.VerifyString(tree->customClassName()))
        return false;
    if (!table->VerifyOffset(verifier, csb::NodeTree::VT_OPTIONS)) return false;
    if (const csb::Options* options = tree->options()) {
        const flatbuffers::Table* optionsTable = csbVerifyAsTable(options);
        if (!optionsTable->VerifyTableStart(verifier) || !optionsTable->VerifyOffset(verifier, csb::Options::VT_DATA))
            return false;
        // The table is checked as the reader the loader will pick reads it: a custom class name
        // chooses the reader, except for nested layouts and audio nodes. A custom class whose
        // reader is the game's own reads what the editor wrote: the table of the base class.
        const std::string className = tree->classname() != nullptr ? tree->classname()->str() : std::string();
        const std::string customName = tree->customClassName() != nullptr ? tree->customClassName()->str() : "";
        const flatbuffers::Table* data = csbVerifyAsTable(options->data());
        // Stays false when there is no data table; such a node skips both checks and is accepted.
        bool known = false;
        bool valid = true;
        if (data != nullptr)
            valid = csbVerifyNodeOptions(verifier, engineReaderClass(className, customName), data, &known);
        // Every other class: the common table.
        if (data != nullptr && !known) valid = verifier.VerifyTable(reinterpret_cast<const csb::WidgetOptions*>(data));
        // EndTable gives back the depth level that the options table took, so siblings do not add
        // up and only nesting counts towards the limit.
        if (!valid || !verifier.EndTable()) return false;
    }
    if (!table->VerifyOffset(verifier, csb::NodeTree::VT_CHILDREN) || !verifier.VerifyVector(tree->children()))
        return false;
    if (const auto* children = tree->children()) {
        // VerifyVector covers just the span that holds the offsets. The table behind each offset
        // is checked by the recursive call.
        for (flatbuffers::uoffset_t i = 0; i < children->size(); ++i)
            if (!csbVerifyNodeTree(verifier, children->Get(i))) return false;
    }
    return verifier.EndTable();
}

// Stands for the root table in Verifier::VerifyBuffer, which calls Verify on it.
struct CsbDocumentCheck {
    bool Verify(flatbuffers::Verifier& verifier) const
    {
        // No object of this type is ever built: VerifyBuffer casts the root table's address to it,
        // so `this` is the document table. The struct must therefore stay without members or
        // virtual functions.
        const auto* document = reinterpret_cast<const csb::CsbDocument*>(this);
        const flatbuffers::Table* table = csbVerifyAsTable(this);
        // Each accessor runs only after the offset of its field has passed, and a vector's extent
        // is checked before its elements are walked. A field added to the document needs its own
        // checks in this chain before it is read.
        return table->VerifyTableStart(verifier) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_VERSION) &&
               verifier.VerifyString(document->version()) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_TEXTURES) &&
               verifier.VerifyVector(document->textures()) && verifier.VerifyVectorOfStrings(document->textures()) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_TEXTUREPNGS) &&
               verifier.VerifyVector(document->texturePngs()) &&
               verifier.VerifyVectorOfStrings(document->texturePngs()) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_NODETREE) &&
               csbVerifyNodeTree(verifier, document->nodeTree()) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_ACTION) &&
               verifier.VerifyTable(document->action()) &&
               table->VerifyOffset(verifier, csb::CsbDocument::VT_ANIMATIONLIST) &&
               verifier.VerifyVector(document->animationList()) &&
               verifier.VerifyVectorOfTables(document->animationList()) && verifier.EndTable();
    }
};

} // namespace

std::string engineReaderClass(const std::string& className, const std::string& customClassName)
{
    // A custom name wins only if the lookup knows it. Class Button with custom name Sprite gives
    // Sprite, while ProjectNode with the same custom name stays ProjectNode. The node check relies
    // on this choice matching the reader that is used later.
    if (!customClassName.empty() && className != "ProjectNode" && className != "SimpleAudio" &&
        csbOptionsCheckFor(customClassName) != nullptr)
        return customClassName;
    return className;
}

bool verifyCsbBuffer(const uint8_t* bytes, size_t size)
{
    // The buffer must at least hold the root offset, which is 4 bytes. The upper limit is tested
    // here because the Verifier only asserts it.
    if (bytes == nullptr || size < sizeof(flatbuffers::uoffset_t) || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
    flatbuffers::Verifier::Options options;
    options.max_depth = csbVerifyMaxDepth;
    options.max_tables = csbVerifyMaxTables;
    flatbuffers::Verifier verifier(bytes, size, options);
    // With a null identifier the file identifier is not compared, so the result rests on structure
    // alone.
    return verifier.VerifyBuffer<CsbDocumentCheck>(nullptr);
}

} // namespace studio
