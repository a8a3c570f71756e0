/*
 * Reads XML from memory or a file and replays it as events. parse builds a complete tinyxml2
 * document, then sends a visitor over it; the visitor calls back into the SAXParser, which
 * forwards to its delegator. The strings passed along belong to the local document, so they die
 * when parse returns.
 */
#include "tessera/platform/TSSAXParser.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

#include "tessera/core/TSData.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

// Walks a parsed document and turns its nodes into delegator calls.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    // An element with the single attribute x="1" yields the array x, 1, null. The pointers refer
    // to the document's strings; nothing is copied.
    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* first) override
    {
        _attributes.clear();
        for (const tinyxml2::XMLAttribute* a = first; a; a = a->Next()) {
            _attributes.push_back(a->Name());
            _attributes.push_back(a->Value());
        }
        _attributes.push_back(nullptr);
        // The parser passes itself as the context, so ctx in the delegator's callbacks is this
        // SAXParser.
        _parser->startElement(_parser, element.Value(), _attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        _parser->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    // CDATA sections arrive here too, and an element whose text is split by a child element
    // produces several calls.
    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        _parser->textHandler(_parser, value, strlen(value));
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
    // Reused between elements; only valid during one onStartElement call.
    std::vector<const char*> _attributes;
};

bool SAXParser::init(const char* /*encoding*/)
{
    return true;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength)
{
    if (!xmlData)
        return false;
    // The first argument makes tinyxml2 translate entities, and the whitespace mode keeps the
    // spaces around a text.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A document that fails part-way is still walked: the receiver gets the nodes
    // read before the error.
    document.Parse(xmlData, dataLength);
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename)
{
    Data data = FileUtils::getInstance()->loadFileData(filename);
    if (data.isNull())
        return false;
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

void SAXParser::startElement(void* ctx, const char* name, const char** attributes)
{
    // Without a delegator the event is dropped and the walk goes on.
    if (_delegator)
        _delegator->onStartElement(ctx, name, attributes);
}

void SAXParser::endElement(void* ctx, const char* name)
{
    if (_delegator)
        _delegator->onEndElement(ctx, name);
}

void SAXParser::textHandler(void* ctx, const char* text, size_t length)
{
    if (_delegator)
        _delegator->onText(ctx, text, length);
}

} // namespace tessera
