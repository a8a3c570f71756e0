/*
 * Fills a button from three stored forms: a JSON dictionary, a binary node tree and a flatbuffers
 * table, and also writes that table from the editor's XML. Each loader applies the generic widget
 * properties through WidgetReader and adds the button's own: three state textures, nine-patch data
 * and the title. The binary loader meets its fields one at a time, so it collects the ones that
 * belong together and applies them after its loop. The flatbuffers loader applies the generic
 * properties late and then sets the final size and brightness over them.
 */
#include "tessera/editor-support/studio/reader/TSButtonReader.h"

#include <cstdlib>
#include <new>
#include <string>

#include <tinyxml2.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSButton.h"

namespace studio {

namespace {
ButtonReader* buttonReaderInstance = nullptr;
// Ties the name "ButtonReader" to createInstance, which returns the shared reader and not a new
// object for each request.
const tessera::ObjectFactory::TypeEntry buttonReaderTypeEntry("ButtonReader", &ButtonReader::createInstance);

using ButtonReaderTexType = tessera::ui::Widget::TextureResType;

// The stored resource, when it can be shown: a file that exists or a frame already cached.
bool buttonReaderResourceUsable(const csb::ResourceData* data, std::string& path, int& type)
{
    // path and type are written before the check on the resource, so the caller may use them only
    // when the result is true.
    if (data == nullptr || data->path() == nullptr) return false;
    path = data->path()->str();
    type = data->resourceType();
    if (type == 0) return tessera::FileUtils::getInstance()->isFileExist(path);
    // A frame has to be in the cache by now, because nothing here loads its plist; otherwise the
    // state is skipped. Types other than 0 and 1 are refused.
    if (type == 1) return tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr;
    return false;
}
} // namespace

ButtonReader* ButtonReader::getInstance()
{
    if (buttonReaderInstance == nullptr) buttonReaderInstance = new (std::nothrow) ButtonReader();
    return buttonReaderInstance;
}

tessera::Ref* ButtonReader::createInstance() { return getInstance(); }

void ButtonReader::setPropsFromJsonDictionary(tessera::ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    auto* button = dynamic_cast<tessera::ui::Button*>(widget);
    if (button == nullptr) return;
    auto* json = JsonDictionaryHelper::getInstance();

    const bool scale9 = json->getBooleanValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);

    // The order of the keys fixes the meaning of the index below: 0 normal, 1 pressed, 2 disabled.
    const char* stateKeys[] = {"normalData", "pressedData", "disabledData"};
    for (int state = 0; state < 3; ++state) {
        const rapidjson::Value& sub = json->getSubDictionary(options, stateKeys[state]);
        const int type = json->getIntValue(sub, "resourceType");
        // The type goes into the path lookup as well as the load call, so both treat the resource
        // as the same kind.
        const std::string path = resourcePathFromJson(sub, "path", type);
        const auto texType = static_cast<ButtonReaderTexType>(type);
        if (state == 0) button->loadTextureNormal(path, texType);
        else if (state == 1) button->loadTexturePressed(path, texType);
        else button->loadTextureDisabled(path, texType);
    }

    if (scale9) {
        button->setCapInsets(tessera::Rect(
            json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
            json->getFloatValue(options, "capInsetsWidth"), json->getFloatValue(options, "capInsetsHeight")));
        // The size is replaced only when both dimensions are present; with just one of them the
        // size from the generic properties stays.
        if (json->checkObjectExist(options, "scale9Width") && json->checkObjectExist(options, "scale9Height"))
            button->setContentSize(tessera::Size(json->getFloatValue(options, "scale9Width"),
                                                 json->getFloatValue(options, "scale9Height")));
    }
    // A null string leaves the title as it is, while an empty one clears it.
    if (const char* text = json->getStringValue(options, "text")) button->setTitleText(text);
    // A missing channel counts as 255, so a button without colour keys gets a white title. The
    // cast keeps the low eight bits: 300 becomes 44.
    button->setTitleColor(tessera::Color3B(static_cast<uint8_t>(json->getIntValue(options, "textColorR", 255)),
                                           static_cast<uint8_t>(json->getIntValue(options, "textColorG", 255)),
                                           static_cast<uint8_t>(json->getIntValue(options, "textColorB", 255))));
    // Unlike the binary loader, this one sets size and font name even when the keys are missing,
    // using 14 and an empty name.
    button->setTitleFontSize(static_cast<float>(json->getIntValue(options, "fontSize", 14)));
    button->setTitleFontName(json->getStringValue(options, "fontName", ""));
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(tessera::ui::Widget* widget, BinLoader* loader, stExpBinNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    auto* button = dynamic_cast<tessera::ui::Button*>(widget);
    if (button == nullptr || loader == nullptr || options == nullptr) return;
    // Opens the bracket that endWidgetProperties closes after the loop. The return above comes
    // before it, and the loop has no exit of its own, so the two calls stay paired.
    beginWidgetProperties(widget);

    // Collected during the loop because each rectangle, size or colour is spread over several
    // children. Applying them afterwards makes the result independent of the order in which the
    // children are stored.
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, scale9Width = 0, scale9Height = 0;
    int titleR = 255, titleG = 255, titleB = 255;
    stExpBinNode* children = options->getChildArray(loader);
    for (int i = 0; i < options->getChildNum(); ++i) {
        stExpBinNode* child = &children[i];
        // The shared handlers get the first look at each child; one they accept is not compared
        // with the button's own keys.
        if (setCommonPropFromBinary(widget, loader, child) || setColorPropFromBinary(widget, loader, child)) continue;
        const std::string key = child->getName(loader);
        const std::string value = child->getValue(loader);
        if (key == "scale9Enable") {
            button->setScale9Enabled(stringToBool(value));
        } else if (key == "normalData" || key == "pressedData" || key == "disabledData") {
            // The resource type is the value of the third child. The count is checked before
            // indexing, so a shorter entry is taken as type 0.
            const int type =
                child->getChildNum() > 2 ? stringToInt(child->getChildArray(loader)[2].getValue(loader)) : 0;
            const std::string path = resourcePathFromBinary(loader, child, type);
            const auto texType = static_cast<ButtonReaderTexType>(type);
            if (key == "normalData") button->loadTextureNormal(path, texType);
            else if (key == "pressedData") button->loadTexturePressed(path, texType);
            else button->loadTextureDisabled(path, texType);
        } else if (key == "text") {
            button->setTitleText(value);
        } else if (key == "capInsetsX") {
            capX = stringToFloat(value);
        } else if (key == "capInsetsY") {
            capY = stringToFloat(value);
        } else if (key == "capInsetsWidth") {
            capWidth = stringToFloat(value);
        } else if (key == "capInsetsHeight") {
            capHeight = stringToFloat(value);
        } else if (key == "scale9Width") {
            scale9Width = stringToFloat(value);
        } else if (key == "scale9Height") {
            scale9Height = stringToFloat(value);
        } else if (key == "textColorR") {
            titleR = stringToInt(value);
        } else if (key == "textColorG") {
            titleG = stringToInt(value);
        } else if (key == "textColorB") {
            titleB = stringToInt(value);
        } else if (key == "fontSize") {
            button->setTitleFontSize(stringToFloat(value));
        } else if (key == "fontName") {
            button->setTitleFontName(value);
        }
    }
    endWidgetProperties(widget);
    // Tested after the loop, when scale9Enable has been seen wherever it stood among the children.
    // For a plain button the collected insets and size are dropped.
    if (button->isScale9Enabled()) {
        button->setCapInsets(tessera::Rect(capX, capY, capWidth, capHeight));
        button->setContentSize(tessera::Size(scale9Width, scale9Height));
    }
    // Applied whether or not colour keys were found: with none of them the title becomes white,
    // and with only textColorR at 0 it becomes 0, 255, 255.
    button->setTitleColor(tessera::Color3B(static_cast<uint8_t>(titleR), static_cast<uint8_t>(titleG),
                                           static_cast<uint8_t>(titleB)));
}

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // The generic widget table is finished first, since no other table may be under construction
    // while it is built.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);

    bool scale9 = false, displayState = true, outlineEnabled = false, shadowEnabled = false;
    float capX = 0, capY = 0, capWidth = 0, capHeight = 0, scale9Width = 0, scale9Height = 0;
    std::string text, fontName;
    // These starting values are what gets stored for attributes the XML leaves out, so they act as
    // the format's defaults: font size 14, outline size 1, shadow offset 2, -2.
    int fontSize = 14, outlineSize = 1, shadowBlurRadius = 0;
    float shadowOffsetX = 2, shadowOffsetY = -2;
    // The constructor takes alpha first, then red, green and blue: the text starts opaque white,
    // the outline and shadow opaque black.
    csb::Color textColor(255, 255, 255, 255), outlineColor(255, 0, 0, 0), shadowColor(255, 0, 0, 0);
    CsdResource states[3];
    CsdResource font;

    if (objectData != nullptr) {
        // Attributes are read in full before the children, because the Size child below depends on
        // the scale9 flag found here.
        for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            const char* value = attribute->Value();
            if (key == "Scale9Enable") {
                if (csdIsTrue(value)) scale9 = true;
            } else if (key == "Scale9OriginX") capX = static_cast<float>(std::atof(value));
            else if (key == "Scale9OriginY") capY = static_cast<float>(std::atof(value));
            else if (key == "Scale9Width") capWidth = static_cast<float>(std::atof(value));
            else if (key == "Scale9Height") capHeight = static_cast<float>(std::atof(value));
            else if (key == "ButtonText") text = value;
            else if (key == "FontSize") fontSize = std::atoi(value);
            else if (key == "FontName") fontName = value;
            else if (key == "DisplayState") displayState = csdIsTrue(value);
            else if (key == "OutlineEnabled") outlineEnabled = csdIsTrue(value);
            else if (key == "OutlineSize") outlineSize = std::atoi(value);
            else if (key == "ShadowEnabled") shadowEnabled = csdIsTrue(value);
            else if (key == "ShadowOffsetX") shadowOffsetX = static_cast<float>(std::atof(value));
            else if (key == "ShadowOffsetY") shadowOffsetY = static_cast<float>(std::atof(value));
            else if (key == "ShadowBlurRadius") shadowBlurRadius = std::atoi(value);
        }
        for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const std::string element = child->Name();
            if (element == "Size") {
                // For a plain button the Size child is ignored here and the stored scale9 size
                // stays 0 by 0; the loader then takes the size from the widget options.
                if (scale9) {
                    const char* x = child->Attribute("X");
                    const char* y = child->Attribute("Y");
                    scale9Width = x != nullptr ? static_cast<float>(std::atof(x)) : 0.0f;
                    scale9Height = y != nullptr ? static_cast<float>(std::atof(y)) : 0.0f;
                }
            } else if (element == "TextColor") {
                // Text alpha is fixed at 255, so an A attribute on TextColor has no effect, unlike
                // on the outline and shadow colours below.
                textColor = csb::Color(255, NodeReader::csdByte(child, "R", 255), NodeReader::csdByte(child, "G", 255),
                                       NodeReader::csdByte(child, "B", 255));
            } else if (element == "NormalFileData") {
                states[0] = NodeReader::readCsdResource(child, builder, true);
            } else if (element == "PressedFileData") {
                states[1] = NodeReader::readCsdResource(child, builder, true);
            } else if (element == "DisabledFileData") {
                states[2] = NodeReader::readCsdResource(child, builder, true);
            } else if (element == "FontResource") {
                font = NodeReader::readCsdResource(child, builder, false);
            } else if (element == "OutlineColor" || element == "ShadowColor") {
                // Both effects share one parser. A missing alpha counts as 255 and a missing
                // channel as 0, so an element without attributes gives opaque black.
                const csb::Color color(NodeReader::csdByte(child, "A", 255), NodeReader::csdByte(child, "R", 0),
                                       NodeReader::csdByte(child, "G", 0), NodeReader::csdByte(child, "B", 0));
                (element == "OutlineColor" ? outlineColor : shadowColor) = color;
            }
        }
    }

    // Slots 0 to 2 hold the normal, pressed and disabled states and slot 3 the font. All four are
    // written, so a resource absent from the XML is stored from a default CsdResource instead of
    // being left out.
    flatbuffers::Offset<csb::ResourceData> resources[4];
    for (int i = 0; i < 4; ++i) {
        const CsdResource& resource = i < 3 ? states[i] : font;
        auto path = builder->CreateString(resource.path);
        auto plist = builder->CreateString(resource.plist);
        resources[i] = csb::CreateResourceData(*builder, path, plist, resource.type);
    }
    // Strings have to be created before the options table is begun; only their offsets go into it.
    auto textOffset = builder->CreateString(text);
    auto fontNameOffset = builder->CreateString(fontName);
    // Insets, size and colours are flatbuffers structs, copied inline into the table, so passing
    // pointers to locals is enough and they need no offsets.
    const csb::CapInsets capInsets(capX, capY, capWidth, capHeight);
    const csb::FlatSize scale9Size(scale9Width, scale9Height);
    auto options = csb::CreateButtonOptions(
        *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), resources[0], resources[1], resources[2],
        resources[3], textOffset, fontNameOffset, fontSize, &textColor, &capInsets, &scale9Size, scale9, displayState,
        outlineEnabled, &outlineColor, outlineSize, shadowEnabled, &shadowColor, shadowOffsetX, shadowOffsetY,
        shadowBlurRadius);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ButtonReader::setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* buttonOptions)
{
    auto* button = dynamic_cast<tessera::ui::Button*>(node);
    if (button == nullptr || buttonOptions == nullptr) return;
    const auto* options = reinterpret_cast<const csb::ButtonOptions*>(buttonOptions);

    const bool scale9 = options->scale9Enabled();
    button->setScale9Enabled(scale9);

    // Shared by the three checks below. Each successful check has just overwritten both, and a
    // state that fails its check keeps the button's present texture.
    std::string path;
    int type = 0;
    if (buttonReaderResourceUsable(options->normalData(), path, type))
        button->loadTextureNormal(path, static_cast<ButtonReaderTexType>(type));
    if (buttonReaderResourceUsable(options->pressedData(), path, type))
        button->loadTexturePressed(path, static_cast<ButtonReaderTexType>(type));
    if (buttonReaderResourceUsable(options->disabledData(), path, type))
        button->loadTextureDisabled(path, static_cast<ButtonReaderTexType>(type));

    button->setTitleText(options->text() != nullptr ? options->text()->str() : std::string());
    if (const csb::Color* color = options->textColor())
        button->setTitleColor(tessera::Color3B(color->r(), color->g(), color->b()));
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    button->setTitleFontName(options->fontName() != nullptr ? options->fontName()->str() : std::string());
    // A font file overrides the font name set above, but only if it exists; otherwise the named
    // font remains in use.
    if (const csb::ResourceData* font = options->fontResource()) {
        const std::string fontPath = font->path() != nullptr ? font->path()->str() : std::string();
        if (!fontPath.empty() && tessera::FileUtils::getInstance()->isFileExist(fontPath))
            button->setTitleFontName(fontPath);
    }

    // One stored flag drives both look and behaviour: a button saved in its disabled state is
    // drawn that way and does not respond.
    const bool displayState = options->displayState();
    button->setBright(displayState);
    button->setEnabled(displayState);

    // The effects need an existing title label, so without one they are skipped. The colours are
    // passed on as red, green, blue, alpha, while the stored struct is built with alpha first.
    if (tessera::Label* title = button->getTitleRenderer()) {
        if (options->outlineEnabled() && options->outlineColor() != nullptr) {
            const csb::Color* c = options->outlineColor();
            title->enableOutline(tessera::Color4B(c->r(), c->g(), c->b(), c->a()), options->outlineSize());
        }
        if (options->shadowEnabled() && options->shadowColor() != nullptr) {
            const csb::Color* c = options->shadowColor();
            title->enableShadow(tessera::Color4B(c->r(), c->g(), c->b(), c->a()),
                                tessera::Size(options->shadowOffsetX(), options->shadowOffsetY()),
                                options->shadowBlurRadius());
        }
    }

    const auto* widgetOptions = options->widgetOptions();
    // Has to come before the size handling below, so that the size chosen there is the last one
    // set. widgetOptions may be null and is passed on as such.
    WidgetReader::getInstance()->setPropsWithFlatBuffers(button, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));

    // A nine-patch button takes its size from scale9Size, with both automatic size modes switched
    // off first; a plain button uses the size in the widget options. If the matching field is
    // absent, no size is set here.
    if (scale9) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const csb::CapInsets* insets = options->capInsets())
            button->setCapInsets(tessera::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        if (const csb::FlatSize* size = options->scale9Size())
            button->setContentSize(tessera::Size(size->width(), size->height()));
    } else if (widgetOptions != nullptr && widgetOptions->size() != nullptr) {
        button->setContentSize(tessera::Size(widgetOptions->size()->width(), widgetOptions->size()->height()));
    }
    // Set a second time because the generic properties and the resize ran in between; this way
    // displayState has the last word on brightness.
    button->setBright(displayState);
}

tessera::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* buttonOptions)
{
    auto* button = tessera::ui::Button::create();
    // Returns at once for a null button or null options, so a failed create yields null and
    // missing options yield a button in its default state.
    setPropsWithFlatBuffers(button, buttonOptions);
    return button;
}

} // namespace studio
