/*
 * Fills a check box from a JSON dictionary, a binary node tree or a csb options table, and turns a
 * csd element into that options table. One table of five images drives all four paths, so its
 * order has to match the arguments of CreateCheckBoxOptions and the data array in
 * setPropsWithFlatBuffers. Common widget properties go through WidgetReader. A widget that is not
 * an AbstractCheckButton gets no images on any of these paths.
 */
#include "tessera/editor-support/studio/reader/TSCheckBoxReader.h"

#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"
#include "tessera/ui/TSCheckBox.h"

namespace studio {

namespace {
CheckBoxReader* checkBoxReaderInstance = nullptr;
// Static initialisation of this entry hands the factory the class name and a function pointer; no
// reader is built at that point.
const tessera::ObjectFactory::TypeEntry checkBoxReaderTypeEntry("CheckBoxReader", &CheckBoxReader::createInstance);

using CheckBoxReaderTexType = tessera::ui::Widget::TextureResType;
using CheckBoxReaderLoad = void (tessera::ui::AbstractCheckButton::*)(const std::string&, CheckBoxReaderTexType);

// The five images in table order: JSON and binary key, csd element, load operation.
struct CheckBoxReaderImage {
    const char* key;
    const char* element;
    // Called as (checkBox->*load)(path, type). It is typed on AbstractCheckButton, so a class
    // derived from that can be filled too.
    CheckBoxReaderLoad load;
};
const CheckBoxReaderImage checkBoxReaderImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &tessera::ui::AbstractCheckButton::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData",
     &tessera::ui::AbstractCheckButton::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &tessera::ui::AbstractCheckButton::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData",
     &tessera::ui::AbstractCheckButton::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData",
     &tessera::ui::AbstractCheckButton::loadTextureFrontCrossDisabled},
};
// Has to equal the number of rows above. The csd and csb paths size their arrays and loops with
// it, while the JSON and binary paths range over the table itself, so a row added without a change
// here would reach only those two.
constexpr int checkBoxReaderImageCount = 5;
} // namespace

CheckBoxReader* CheckBoxReader::getInstance()
{
    // The nothrow form gives null when memory runs out, so a caller can receive null, and the next
    // call tries again.
    if (checkBoxReaderInstance == nullptr) checkBoxReaderInstance = new (std::nothrow) CheckBoxReader();
    return checkBoxReaderInstance;
}

// Yields the shared reader, not a new object for each call.
tessera::Ref* CheckBoxReader::createInstance() { return getInstance(); }

int CheckBoxReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

void CheckBoxReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    // Runs before the cast, so another kind of widget still gets its common properties and only
    // the images and colours are skipped.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* checkBox = dynamic_cast<tessera::ui::AbstractCheckButton*>(widget);
    if (checkBox == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();
    for (const CheckBoxReaderImage& image : checkBoxReaderImages) {
        const rapidjson::Value& sub = json->getSubDictionary(options, image.key);
        // One number serves twice: it goes into building the path and, cast, becomes the texture
        // type. All five images are loaded, without the existence test that the csb path makes.
        const int type = json->getIntValue(sub, "resourceType");
        (checkBox->*image.load)(resourcePathFromJson(sub, "path", type), static_cast<CheckBoxReaderTexType>(type));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* checkBox = dynamic_cast<tessera::ui::AbstractCheckButton*>(widget);
    if (checkBox == nullptr || loader == nullptr || options == nullptr) return;
    // Paired with endWidgetProperties below. The guards return before this line and the loop has
    // no early return, so the pair stays balanced.
    beginWidgetProperties(widget);
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // A child that the common or the colour properties accept is finished; the image table
        // sees only the keys that both turned down.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        for (const CheckBoxReaderImage& image : checkBoxReaderImages) {
            if (key != image.key) continue;
            const int type = controlreader::binaryResourceType(this, loader, child);
            (checkBox->*image.load)(resourcePathFromBinary(loader, child, type),
                                    static_cast<CheckBoxReaderTexType>(type));
            break;
        }
    }
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Finished before the other parts because FlatBuffers does not allow a string or table to be
    // started while another table is open.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // An element without these attributes is stored as not selected and displayed.
    bool selected = false;
    bool display = true;
    CsdResource images[checkBoxReaderImageCount];
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            if (key == "CheckedState") selected = csdIsTrue(attribute->Value());
            else if (key == "DisplayState") display = csdIsTrue(attribute->Value());
        }
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            // The element name picks the slot: PressedBackFileData matches row 1, so its path
            // lands in images[1] and later in data[1]. Slots without an element keep the defaults
            // of CsdResource.
            for (int i = 0; i < checkBoxReaderImageCount; ++i) {
                if (element != checkBoxReaderImages[i].element) continue;
                // The type goes through this reader's own rule, which a subclass may replace.
                CsdResource& image = images[i];
                for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
                     attribute = attribute->Next()) {
                    const std::string key = attribute->Name();
                    if (key == "Path") image.path = attribute->Value();
                    else if (key == "Type") image.type = getResourceType(attribute->Value());
                    else if (key == "Plist") image.plist = attribute->Value();
                }
                // Waits until the attribute loop is done, since Type and Plist may come in either
                // order and both are needed here.
                if (image.type == 1) CsdFlatBuffersConverter::getInstance()->recordTexture(builder, image.plist);
                break;
            }
        }
    }
    flatbuffers::Offset<csb::ResourceData> data[checkBoxReaderImageCount];
    // All five tables are written, even for images the csd does not name, so each argument below
    // has a valid offset.
    for (int i = 0; i < checkBoxReaderImageCount; ++i) data[i] = controlreader::createResourceData(builder, images[i]);
    auto options = csb::CreateCheckBoxOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                              data[0], data[1], data[2], data[3], data[4], selected, display);
    // Only the offset's static type changes; whoever reads the table has to cast it back to
    // CheckBoxOptions.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* checkBoxOptions)
{
    auto* checkBox = dynamic_cast<tessera::ui::AbstractCheckButton*>(node);
    if (checkBox == nullptr || checkBoxOptions == nullptr) return;
    // The cast checks nothing, so the caller has to pass a table that was written as
    // CheckBoxOptions.
    const auto* options = reinterpret_cast<const csb::CheckBoxOptions*>(checkBoxOptions);
    const csb::ResourceData* data[checkBoxReaderImageCount] = {
        options->backGroundBoxData(), options->backGroundBoxSelectedData(), options->frontCrossData(),
        options->backGroundBoxDisabledData(), options->frontCrossDisabledData()};
    for (int i = 0; i < checkBoxReaderImageCount; ++i) {
        std::string path;
        CheckBoxReaderTexType type = CheckBoxReaderTexType::LOCAL;
        // An image that fails the test is not loaded and the others still are. A frame has to be
        // in the frame cache before this call, or it counts as failed.
        if (controlreader::usableImage(data[i], &path, &type)) (checkBox->*checkBoxReaderImages[i].load)(path, type);
    }
    checkBox->setSelected(options->selectedState());
    const bool display = options->displayState();
    checkBox->setBright(display);
    checkBox->setEnabled(display);
    // Comes last, so a common option that touches the same state as the calls above has the final
    // word.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        checkBox, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

tessera::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* checkBoxOptions)
{
    auto* checkBox = tessera::ui::CheckBox::create();
    // A null check box or null options make this call return at once: the first case returns null,
    // the second a check box with its defaults.
    setPropsWithFlatBuffers(checkBox, checkBoxOptions);
    return checkBox;
}

} // namespace studio
