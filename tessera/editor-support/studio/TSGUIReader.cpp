/*
 * Builds widget trees from JSON or binary layout files. Each load notes the file's directory,
 * turns the file's version text into one number and hands the whole document to a properties
 * reader chosen by that number. JSON below the limit goes to the older reader, whereas binary
 * below it is refused. Creating the instance registers the widgets and their readers by name in
 * the object factory, so it has to exist before a layout relies on those names; custom classes are
 * added by a separate call.
 */
#include "tessera/editor-support/studio/TSGUIReader.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "tessera/core/TSLog.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSWidgetPropertiesReader.h"
#include "tessera/editor-support/studio/reader/TSButtonReader.h"
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"
#include "tessera/editor-support/studio/reader/TSListViewReader.h"
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"
#include "tessera/editor-support/studio/reader/TSTextReader.h"
#include "tessera/editor-support/studio/reader/TSWidgetReader.h"
#include "tessera/editor-support/studio/reader/TSCheckBoxReader.h"
#include "tessera/editor-support/studio/reader/TSSliderReader.h"
#include "tessera/editor-support/studio/reader/TSLoadingBarReader.h"
#include "tessera/editor-support/studio/reader/TSTextFieldReader.h"
#include "tessera/editor-support/studio/reader/TSTextAtlasReader.h"
#include "tessera/editor-support/studio/reader/TSTextBMFontReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"
#include "tessera/ui/TSWidget.h"

namespace studio {

namespace {

GUIReader* guiReaderInstance = nullptr;

constexpr int guiReaderFirstReadVersion = 250;

// The trailing slash is kept so that a file name can be appended directly: "ui/menu/a.json" gives
// "ui/menu/". A name without a slash, or null, gives the empty string.
std::string guiReaderDirectoryOf(const char* fileName)
{
    const std::string name = fileName != nullptr ? fileName : "";
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Leading decimal digits as the C library reads them, held inside int so that a long run of
// digits cannot overflow the sum.
long long guiReaderVersionPart(const std::string& text)
{
    // Text without leading digits gives 0, and strtoll itself stops at the limits of long long.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

// One dot-separated part; without a dot the part is all of the rest and the rest loses its last
// character.
std::string guiReaderTakePart(std::string& rest)
{
    const size_t dot = rest.find('.');
    if (dot == std::string::npos) {
        std::string part = rest;
        // The test is needed because pop_back on an empty string is undefined. With the rest "25"
        // the part is "25" and "2" remains.
        if (!rest.empty()) rest.pop_back();
        return part;
    }
    std::string part = rest.substr(0, dot);
    rest.erase(0, dot + 1);
    return part;
}

} // namespace

GUIReader::GUIReader()
{
    using tessera::ObjectFactory;
    // Readers whose class is not part of this build stay unregistered: such a widget is made
    // but nothing of its options is applied. Also the plain widget's reader, which custom classes
    // fall back to, is named here so that it stays linked into programs built on the library.
    const std::pair<const char*, ObjectFactory::Instance> readers[] = {
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    // These names pair with the reader names above, "Button" with "ButtonReader" and so on; a
    // widget added to one list needs its partner in the other for its options to be applied.
    const std::pair<const char*, ObjectFactory::Instance> widgets[] = {
        {"Button", &tessera::ui::Button::createInstance},
        {"CheckBox", &tessera::ui::CheckBox::createInstance},
        {"ImageView", &tessera::ui::ImageView::createInstance},
        {"Text", &tessera::ui::Text::createInstance},
        {"TextAtlas", &tessera::ui::TextAtlas::createInstance},
        {"TextBMFont", &tessera::ui::TextBMFont::createInstance},
        {"LoadingBar", &tessera::ui::LoadingBar::createInstance},
        {"Slider", &tessera::ui::Slider::createInstance},
        {"TextField", &tessera::ui::TextField::createInstance},
        {"Layout", &tessera::ui::Layout::createInstance},
        {"ListView", &tessera::ui::ListView::createInstance},
        {"PageView", &tessera::ui::PageView::createInstance},
        {"ScrollView", &tessera::ui::ScrollView::createInstance},
    };
    for (const auto& reader : readers)
        if (reader.second != nullptr) ObjectFactory::TypeEntry entry(reader.first, reader.second);
    for (const auto& widget : widgets) ObjectFactory::TypeEntry entry(widget.first, widget.second);
    ObjectFactory::TypeEntry widgetReaderEntry("WidgetReader", &WidgetReader::createInstance);
}

GUIReader::~GUIReader() = default;

GUIReader* GUIReader::getInstance()
{
    // With nothrow a failed allocation gives null instead of an exception, so the result can be
    // null, and the next call tries again.
    if (guiReaderInstance == nullptr) guiReaderInstance = new (std::nothrow) GUIReader();
    return guiReaderInstance;
}

void GUIReader::destroyInstance()
{
    delete guiReaderInstance;
    guiReaderInstance = nullptr;
}

int GUIReader::getVersionInteger(const char* version)
{
    if (version == nullptr) return 0;
    std::string rest = version;
    if (rest.size() <= 6) return 0;
    // Each call removes the part it returns from rest, so the parts must be taken in separate
    // statements, in this order.
    const long long part1 = guiReaderVersionPart(guiReaderTakePart(rest));
    const long long part2 = guiReaderVersionPart(guiReaderTakePart(rest));
    const long long part3 = guiReaderVersionPart(guiReaderTakePart(rest));
    // The fourth part ends at the next dot, and any further parts are ignored.
    const long long part4 = guiReaderVersionPart(rest.substr(0, rest.find('.')));
    // Each part lies within int, so the weighted sum fits easily in long long; it is clamped only
    // when it is brought back to int.
    const long long sum = part1 * 1000 + part2 * 100 + part3 * 10 + part4;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

tessera::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    if (fileName == nullptr) return nullptr;
    _filePath = guiReaderDirectoryOf(fileName);

    // Iterative parsing: a deeply nested file cannot exhaust the stack.
    rapidjson::Document document;
    // The file's text is a temporary, which is enough because this form of Parse copies the
    // strings into the document.
    document.Parse<rapidjson::kParseIterativeFlag>(tessera::FileUtils::getInstance()->getStringFromFile(fileName).c_str());
    // A file that does not parse is not turned away here: it goes on as a null document, and the
    // reader chosen below decides what comes of it.
    if (document.HasParseError()) document.SetNull();

    // Files of 0.2.5.0 on go through the registered readers; older ones, or a file without a
    // version, through the reader of the old fixed class set.
    const char* version = JsonDictionaryHelper::getInstance()->getStringValue(document, "version");
    std::unique_ptr<WidgetPropertiesReader> reader;
    if (version != nullptr && getVersionInteger(version) >= guiReaderFirstReadVersion)
        reader = std::make_unique<WidgetPropertiesReader0300>();
    else
        reader = std::make_unique<WidgetPropertiesReader0250>();
    return reader->readJsonDocument(document, _filePath, fileName);
}

tessera::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    if (fileName == nullptr) return nullptr;
    _filePath = guiReaderDirectoryOf(fileName);

    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    const tessera::Data data = files->loadFileData(files->fullPathForFilename(fileName));
    if (data.isNull()) return nullptr;

    // The loader checks every size and offset; a container it refuses gives no widget.
    BinLoader loader;
    if (!loader.loadBinaryBuffer(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
        return nullptr;
    // The nodes are read through the loader, so it has to live until the reader is done with them.
    stExpBinNode* root = loader.getRootNode();
    if (root == nullptr) return nullptr;
    const int rootType = root->getType(&loader);
    if (rootType != 3 && rootType != 4) return nullptr;

    std::string version;
    const int count = root->getChildNum();
    stExpBinNode* members = root->getChildArray(&loader);
    // The search stops at the first member named "version"; without one the text stays empty and
    // counts as 0.
    for (int i = 0; i < count; ++i) {
        if (std::string(members[i].getName(&loader)) != "version") continue;
        // A null value ends the load; an absent one reads as version 0.
        if (members[i].getType(&loader) == 0) return nullptr;
        version = members[i].getValue(&loader);
        break;
    }
    // Binary files have no older reader to fall back on, so a low or absent version ends the load,
    // where a JSON file would still be read.
    if (getVersionInteger(version.c_str()) < guiReaderFirstReadVersion) return nullptr;

    auto reader = std::make_unique<WidgetPropertiesReader0300>();
    return reader->readBinaryDocument(&loader, root, fileName);
}

// One size is stored as two entries, with "width" and "height" appended to the file name: "a.json"
// gives "a.jsonwidth" and "a.jsonheight". A lookup must build the same keys, and recording a file
// again overwrites its size.
void GUIReader::recordFileDesignSize(const std::string& fileName, const tessera::Size& size)
{
    _fileDesignSizes[fileName + "width"] = tessera::Value(size.width);
    _fileDesignSizes[fileName + "height"] = tessera::Value(size.height);
}

// The class name ties the three together: the factory gets the creator, and the object and its
// callback are filed under the same key. Registering a name again replaces its object and
// callback.
void GUIReader::registerCustomWidget(const std::string& className, const tessera::ObjectFactory::InstanceFunc& instance,
                                     tessera::Ref* object, SEL_ParseEvent callback)
{
    tessera::ObjectFactory::getInstance()->registerType(tessera::ObjectFactory::TypeEntry(className, instance));
    _customWidgetObjects[className] = object;
    _customWidgetParsers[className] = callback;
}

} // namespace studio
