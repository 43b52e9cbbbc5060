#pragma once

#include <QtGlobal>

namespace ka {

/// \brief A version triple (major, minor, patch), parsed from driver version texts.
class Version
{
public:
    /// Flag bits of the text constructor.
    enum ParseFlags
    {
        StopAtSpace = 1,  ///< parsing ends at the first space
        ThreeNumbers = 2, ///< read major, minor and patch instead of two numbers
    };

    Version() = default;
    Version(uint major, uint minor, uint patch);
    /// Skips everything before the first digit; parts end at '.'; missing numbers are 0.
    Version(const char* text, int flags);

    uint Major() const { return m_major; }
    uint Minor() const { return m_minor; }
    uint Patch() const { return m_patch; }

    friend bool operator==(const Version& a, const Version& b);
    friend bool operator!=(const Version& a, const Version& b) { return !(a == b); }
    friend bool operator<(const Version& a, const Version& b);
    friend bool operator<=(const Version& a, const Version& b) { return !(b < a); }
    friend bool operator>(const Version& a, const Version& b) { return b < a; }
    friend bool operator>=(const Version& a, const Version& b) { return !(a < b); }

private:
    quint32 m_major = 0;
    quint32 m_minor = 0;
    quint32 m_patch = 0;
};

} // namespace ka
