#pragma once

// The one check for a loader fed a damaged or foreign file: it throws a
// vocalith::Error whose text names the file and says what is wrong, and the
// record it was loading into is left exactly as it was.

#include "model/error.h"
#include "model/fseq.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vocalith::test {

// load(record, file) runs the loader on a copy of `doc`.
template <typename Load>
void ExpectRefusedAndUnchanged(const TFSeq& doc, const std::filesystem::path& file, std::string_view fragment, Load load)
{
    TFSeq record = doc;
    try {
        load(record, file);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(file.string()), std::string::npos) << msg;
        EXPECT_NE(msg.find(fragment), std::string::npos) << msg;
    }
    EXPECT_EQ(record, doc) << "the record changed";
}

}  // namespace vocalith::test
