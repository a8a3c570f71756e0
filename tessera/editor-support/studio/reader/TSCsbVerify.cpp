#include "tessera/editor-support/studio/reader/TSCsbVerify.h"

#include <string>

#include "TSCsbSchema_generated.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"

namespace studio {

namespace {

constexpr flatbuffers::uoffset_t csbVerifyMaxDepth = 128;
constexpr flatbuffers::uoffset_t csbVerifyMaxTables = 1u << 20;

const flatbuffers::Table* csbVerifyAsTable(const void* table)
{
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

// The options of one node, checked as the table that the reader of `className` reads. *known
// is false when that reader is none of the engine's: nothing is checked then.
bool csbVerifyNodeOptions(flatbuffers::Verifier& verifier, const std::string& className,
                          const flatbuffers::Table* data, bool* known)
{
    *known = true;
    if (className == "SingleNode") return verifier.VerifyTable(reinterpret_cast<const csb::SingleNodeOptions*>(data));
    if (className == "Sprite") return verifier.VerifyTable(reinterpret_cast<const csb::SpriteOptions*>(data));
    if (className == "Particle")
        return verifier.VerifyTable(reinterpret_cast<const csb::ParticleSystemOptions*>(data));
    if (className == "GameMap") return verifier.VerifyTable(reinterpret_cast<const csb::GameMapOptions*>(data));
    if (className == "ProjectNode")
        return verifier.VerifyTable(reinterpret_cast<const csb::ProjectNodeOptions*>(data));
    if (className == "SimpleAudio") return verifier.VerifyTable(reinterpret_cast<const csb::ComAudioOptions*>(data));
    const std::string type = tessera::CsbLoader::mapOldClassName(className);
    if (type == "Button") return verifier.VerifyTable(reinterpret_cast<const csb::ButtonOptions*>(data));
    if (type == "ImageView") return verifier.VerifyTable(reinterpret_cast<const csb::ImageViewOptions*>(data));
    if (type == "Text") return verifier.VerifyTable(reinterpret_cast<const csb::TextOptions*>(data));
    if (type == "Layout") return verifier.VerifyTable(reinterpret_cast<const csb::PanelOptions*>(data));
    if (type == "ScrollView") return verifier.VerifyTable(reinterpret_cast<const csb::ScrollViewOptions*>(data));
    if (type == "ListView") return verifier.VerifyTable(reinterpret_cast<const csb::ListViewOptions*>(data));
    if (type == "PageView") return verifier.VerifyTable(reinterpret_cast<const csb::PageViewOptions*>(data));
    if (type == "CheckBox") return verifier.VerifyTable(reinterpret_cast<const csb::CheckBoxOptions*>(data));
    if (type == "Slider") return verifier.VerifyTable(reinterpret_cast<const csb::SliderOptions*>(data));
    if (type == "LoadingBar") return verifier.VerifyTable(reinterpret_cast<const csb::LoadingBarOptions*>(data));
    if (type == "TextField") return verifier.VerifyTable(reinterpret_cast<const csb::TextFieldOptions*>(data));
    if (type == "TextAtlas") return verifier.VerifyTable(reinterpret_cast<const csb::TextAtlasOptions*>(data));
    if (type == "TextBMFont") return verifier.VerifyTable(reinterpret_cast<const csb::TextBMFontOptions*>(data));
    if (type == "ArmatureNode")
        return verifier.VerifyTable(reinterpret_cast<const csb::ArmatureNodeOptions*>(data));
    if (type == "BoneNode" || type == "SkeletonNode")
        return verifier.VerifyTable(reinterpret_cast<const csb::BoneOptions*>(data));
    if (type == "Node3D") return verifier.VerifyTable(reinterpret_cast<const csb::Node3DOptions*>(data));
    if (type == "Sprite3D") return verifier.VerifyTable(reinterpret_cast<const csb::Sprite3DOptions*>(data));
    if (type == "Particle3D") return verifier.VerifyTable(reinterpret_cast<const csb::Particle3DOptions*>(data));
    if (type == "UserCamera") return verifier.VerifyTable(reinterpret_cast<const csb::UserCameraOptions*>(data));
    if (type == "Light3D") return verifier.VerifyTable(reinterpret_cast<const csb::Light3DOptions*>(data));
    if (type == "GameNode3D") return verifier.VerifyTable(reinterpret_cast<const csb::GameNode3DOptions*>(data));
    if (type == "Node" || type == "Widget")
        return verifier.VerifyTable(reinterpret_cast<const csb::WidgetOptions*>(data));
    *known = false;
    return true;
}

bool csbVerifyNodeTree(flatbuffers::Verifier& verifier, const csb::NodeTree* tree)
{
    if (tree == nullptr) return true;
    const flatbuffers::Table* table = csbVerifyAsTable(tree);
    if (!table->VerifyTableStart(verifier)) return false;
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
        bool known = false;
        bool valid = true;
        if (data != nullptr && !customName.empty() && className != "ProjectNode" && className != "SimpleAudio")
            valid = csbVerifyNodeOptions(verifier, customName, data, &known);
        if (data != nullptr && !known) valid = csbVerifyNodeOptions(verifier, className, data, &known);
        // Every other class: the common table.
        if (data != nullptr && !known) valid = verifier.VerifyTable(reinterpret_cast<const csb::WidgetOptions*>(data));
        if (!valid || !verifier.EndTable()) return false;
    }
    if (!table->VerifyOffset(verifier, csb::NodeTree::VT_CHILDREN) || !verifier.VerifyVector(tree->children()))
        return false;
    if (const auto* children = tree->children()) {
        for (flatbuffers::uoffset_t i = 0; i < children->size(); ++i)
            if (!csbVerifyNodeTree(verifier, children->Get(i))) return false;
    }
    return verifier.EndTable();
}

// Stands for the root table in Verifier::VerifyBuffer, which calls Verify on it.
struct CsbDocumentCheck {
    bool Verify(flatbuffers::Verifier& verifier) const
    {
        const auto* document = reinterpret_cast<const csb::CsbDocument*>(this);
        const flatbuffers::Table* table = csbVerifyAsTable(this);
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

bool verifyCsbBuffer(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size < sizeof(flatbuffers::uoffset_t) || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
    flatbuffers::Verifier::Options options;
    options.max_depth = csbVerifyMaxDepth;
    options.max_tables = csbVerifyMaxTables;
    flatbuffers::Verifier verifier(bytes, size, options);
    return verifier.VerifyBuffer<CsbDocumentCheck>(nullptr);
}

} // namespace studio
