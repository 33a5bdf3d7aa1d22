#pragma once

#include <QByteArray>

#include <array>
#include <functional>

namespace dorvant {

// The 121 standard defect phrases (Windows-1251), codes 1..121, built once from the
// captions of the composition panels.
class PhraseTable
{
public:
    static constexpr int Size = 121;
    // The caption (Windows-1251) of a panel control, looked up by its object name.
    using CaptionLookup = std::function<QByteArray(const char* controlName)>;

    PhraseTable() = default;
    // The editor passes the captions of its panels' controls.
    static PhraseTable build(const CaptionLookup& captionOf);
    // dorvant-cli and the tests pass the caption data itself.
    static PhraseTable fromCaptionData();

    static bool isKnown(int code) { return code >= 1 && code <= Size; }
    // The phrase of a code; a code no phrase has (only a damaged file holds one) gives a
    // visible placeholder instead.
    QByteArray phrase(int code) const;

private:
    std::array<QByteArray, Size + 1> m_phrases;
};

} // namespace dorvant
