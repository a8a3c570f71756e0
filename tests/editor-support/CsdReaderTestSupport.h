#pragma once
// One reader's csd step on its own: an element through the reader's XML step into a finished
// buffer, verified as the reader's table.
#include <string>

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace tessera {
namespace testing {

// The table of type T that the reader writes for the element (the converter's sheet list is
// emptied first, so a test reads only this element's sheets from it).
template <typename T>
const T* csdElementAsTable(studio::NodeReaderProtocol* reader, const std::string& xml,
                           flatbuffers::FlatBufferBuilder& builder)
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    builder.Clear();
    studio::CsdFlatBuffersConverter::getInstance()->textureList.clear();
    auto offset = reader->createOptionsWithFlatBuffers(document.RootElement(), &builder);
    builder.Finish(offset);
    flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
    EXPECT_TRUE(verifier.VerifyBuffer<T>(nullptr)) << xml;
    return flatbuffers::GetRoot<T>(builder.GetBufferPointer());
}

} // namespace testing
} // namespace tessera
