#pragma once

// Shared by the libFuzzer harnesses and the corpus replay test.

#include "editor/storage/ActFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The entry of every harness. The fuzzing build makes it LLVMFuzzerTestOneInput; the replay
// test links all harnesses into one program and calls them by name.
#ifdef DORVANT_LIBFUZZER
#define DORVANT_FUZZ_TARGET(name)                                                                  \
    int name(const std::uint8_t* data, std::size_t size);                                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)              \
    {                                                                                              \
        return name(data, size);                                                                   \
    }                                                                                              \
    int name(const std::uint8_t* data, std::size_t size)
#else
#define DORVANT_FUZZ_TARGET(name) int name(const std::uint8_t* data, std::size_t size)
#endif

int FuzzActFile(const std::uint8_t* data, std::size_t size);
int FuzzSettingsFile(const std::uint8_t* data, std::size_t size);
int FuzzActJson(const std::uint8_t* data, std::size_t size);
int FuzzCompose(const std::uint8_t* data, std::size_t size);
int FuzzDates(const std::uint8_t* data, std::size_t size);
int FuzzPhotoIndex(const std::uint8_t* data, std::size_t size);
int FuzzPicture(const std::uint8_t* data, std::size_t size);

// A broken invariant aborts, so that libFuzzer keeps the input and the replay test fails.
#define DORVANT_FUZZ_REQUIRE(condition)                                                            \
    ((condition) ? void(0) : ::dorvant::fuzz::broken(#condition, __FILE__, __LINE__))

namespace dorvant::fuzz {

[[noreturn]] void broken(const char* condition, const char* file, int line);

// The input the replay test runs now, which a broken invariant names (empty when fuzzing:
// libFuzzer names its own).
void setReplayedInput(const char* path);
const char* replayedInput();

// The input without a copy: a read past its end is a read past the fuzzer's buffer, which
// AddressSanitizer reports.
inline QByteArray rawBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(size));
}

// The largest input a harness looks at.
constexpr std::size_t kMaxInput = 64 * 1024;

// Every harness judges dates against the same day.
DayNumber fixedToday();

// The act as a save stores it: header texts cut to their capacity, and no free text or
// responsible's name where the record has no place for it (composing leaves such texts in
// the entries it makes).
ActContent savedForm(const ActContent& act);

// What writing `act` and reading the file back gives; aborts when the written file is
// refused.
ActContent viaActBytes(const ActContent& act);

// What ActToJson, the JSON text and ActFromJson give (the path of `dorvant-cli convert`
// there and back); aborts when the JSON is refused.
ActContent viaActJson(const ActContent& act);

void requireSameAct(const ActContent& got, const ActContent& expected);

} // namespace dorvant::fuzz
