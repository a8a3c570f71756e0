/*
 * Reads sliders from JSON, node-tree binary and FlatBuffers layouts, and converts csd XML elements
 * to the FlatBuffers form. One table of five images drives these paths: its keys select the JSON
 * and binary entries, its element names select the XML children, and its member pointers load the
 * textures. The FlatBuffers writer and reader pair images by index, so both depend on the table's
 * order. In the binary and FlatBuffers paths the percent is set after the images and the common
 * properties.
 */
#include "tessera/editor-support/studio/reader/TSSliderReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSControlReaderSupport.h"
#include "tessera/ui/TSSlider.h"

namespace studio {

namespace {
SliderReader* sliderReaderInstance = nullptr;
const tessera::ObjectFactory::TypeEntry sliderReaderTypeEntry("SliderReader", &SliderReader::createInstance);

using SliderReaderTexType = tessera::ui::Widget::TextureResType;
using SliderReaderLoad = void (tessera::ui::Slider::*)(const std::string&, SliderReaderTexType);

// The five images in table order: JSON and binary key, csd element, load operation.
struct SliderReaderImage {
    // Names the sub-dictionary in JSON and the child node in binary.
    const char* key;
    const char* element;
    // Pointer to a Slider member function, so one loop can call a different loader for each row.
    SliderReaderLoad load;
};
// Row 0 must stay the bar, because the JSON path sets the slider's length right after loading it.
// The whole order must also match the image arguments of CreateSliderOptions and the data array in
// setPropsWithFlatBuffers.
const SliderReaderImage sliderReaderImages[] = {
    {"barFileNameData", "BackGroundData", &tessera::ui::Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &tessera::ui::Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &tessera::ui::Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &tessera::ui::Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &tessera::ui::Slider::loadProgressBarTexture},
};
// Must equal the number of rows above, since it bounds the index loops and sizes the local arrays.
constexpr int sliderReaderImageCount = 5;
} // namespace

SliderReader* SliderReader::getInstance()
{
    if (sliderReaderInstance == nullptr) sliderReaderInstance = new (std::nothrow) SliderReader();
    return sliderReaderInstance;
}

tessera::Ref* SliderReader::createInstance() { return getInstance(); }

int SliderReader::getResourceType(const std::string& key)
{
    return CsdFlatBuffersConverter::getInstance()->getResourceType(key);
}

// Common widget properties are applied even when the widget is not a slider; the slider properties
// are then skipped.
void SliderReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* slider = dynamic_cast<tessera::ui::Slider*>(widget);
    if (slider == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    const bool scale9 = json->getBooleanValue(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getIntValue(options, "percent"));
    // Counts only when scale-9 is on; 290 stands in for a missing length.
    const float length = json->getFloatValue(options, "length", 290.0f);
    for (int i = 0; i < sliderReaderImageCount; ++i) {
        const rapidjson::Value& sub = json->getSubDictionary(options, sliderReaderImages[i].key);
        const int type = json->getIntValue(sub, "resourceType");
        (slider->*sliderReaderImages[i].load)(resourcePathFromJson(sub, "path", type),
                                              static_cast<SliderReaderTexType>(type));
        // The bar length applies once the bar image has given the height.
        if (i == 0 && scale9) slider->setContentSize(tessera::Size(length, slider->getContentSize().height));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    auto* slider = dynamic_cast<tessera::ui::Slider*>(widget);
    if (slider == nullptr || loader == nullptr || options == nullptr) return;
    // Comes after the guard, so an early return cannot leave this call without its matching
    // endWidgetProperties.
    beginWidgetProperties(widget);
    // Starts from the slider's present value, so the setPercent after the loop changes nothing
    // when the key is absent.
    int percent = slider->getPercent();
    float length = 0;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // The colour handler is tried only when the common one declines the child, and a child
        // taken by either needs no further matching.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "scale9Enable") {
            slider->setScale9Enabled(stringToBool(value));
        } else if (key == "percent") {
            percent = stringToInt(value);
        } else if (key == "length") {
            length = stringToFloat(value);
        } else {
            // A key that matches no row loads nothing and is passed over.
            for (const SliderReaderImage& image : sliderReaderImages) {
                if (key != image.key) continue;
                const int type = controlreader::binaryResourceType(this, loader, child);
                (slider->*image.load)(resourcePathFromBinary(loader, child, type),
                                      static_cast<SliderReaderTexType>(type));
                break;
            }
        }
    }
    // Waits for the end of the loop because scale9Enable, length and the bar image may come in any
    // order. With length 290 and a current height of 20, the slider becomes 290 by 20.
    if (slider->isScale9Enabled()) slider->setContentSize(tessera::Size(length, slider->getContentSize().height));
    slider->setPercent(percent);
    endWidgetProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    int percent = 0;
    bool display = true;
    // An image element missing from the XML leaves its default CsdResource here, which still goes
    // through createResourceData to fill its slot.
    CsdResource images[sliderReaderImageCount];
    if (objectData != nullptr) {
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            if (key == "PercentInfo") percent = std::atoi(attribute->Value());
            else if (key == "DisplayState") display = csdIsTrue(attribute->Value());
        }
        // Children are matched by element name, so their order is free, and a repeated element
        // replaces the earlier one.
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            for (int i = 0; i < sliderReaderImageCount; ++i) {
                if (element != sliderReaderImages[i].element) continue;
                images[i] = NodeReader::readCsdResource(child, builder, true);
                break;
            }
        }
    }
    flatbuffers::Offset<csb::ResourceData> data[sliderReaderImageCount];
    // The image tables have to be finished before CreateSliderOptions begins the outer table.
    for (int i = 0; i < sliderReaderImageCount; ++i) data[i] = controlreader::createResourceData(builder, images[i]);
    auto options = csb::CreateSliderOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                            data[0], data[1], data[2], data[3], data[4], percent, display);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void SliderReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* sliderOptions)
{
    auto* slider = dynamic_cast<tessera::ui::Slider*>(node);
    if (slider == nullptr || sliderOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::SliderOptions*>(sliderOptions);
    const int percent = options->percent();
    // Lists the fields in the row order of sliderReaderImages, so that index i pairs an image with
    // its own loader.
    const csb::ResourceData* data[sliderReaderImageCount] = {options->barFileNameData(), options->ballNormalData(),
                                                             options->ballPressedData(), options->ballDisabledData(),
                                                             options->progressBarData()};
    for (int i = 0; i < sliderReaderImageCount; ++i) {
        std::string path;
        SliderReaderTexType type = SliderReaderTexType::LOCAL;
        // The helper fills in path and type. When it returns false no loader is called, and the
        // slider keeps the texture it had.
        if (controlreader::usableImage(data[i], &path, &type)) (slider->*sliderReaderImages[i].load)(path, type);
    }
    // One stored flag drives both the bright look and the enabled state.
    const bool display = options->displayState();
    slider->setBright(display);
    slider->setEnabled(display);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(
        slider, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
    // Applied last, once the textures and the widget properties are in place.
    slider->setPercent(percent);
}

// A null table gives a slider with its defaults, because setPropsWithFlatBuffers returns before
// touching it.
tessera::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* sliderOptions)
{
    auto* slider = tessera::ui::Slider::create();
    setPropsWithFlatBuffers(slider, sliderOptions);
    return slider;
}

} // namespace studio
