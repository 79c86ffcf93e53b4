#pragma once

#include <optional>
#include <utility>

#include "update/Release.h"

// What the last update check found. Only an available status carries a release.
class UpdateStatus final
{
public:
    enum class Kind {
        // No check has run yet.
        idle,
        // A check is in flight.
        checking,
        // Nothing newer was found, or nothing that may be offered.
        upToDate,
        // A newer release with an acceptable download address was found.
        available,
        // The feed could not be fetched or read.
        failed,
    };

    UpdateStatus() = default;

    [[nodiscard]] static UpdateStatus idle() { return UpdateStatus(Kind::idle); }
    [[nodiscard]] static UpdateStatus checking() { return UpdateStatus(Kind::checking); }
    [[nodiscard]] static UpdateStatus upToDate() { return UpdateStatus(Kind::upToDate); }
    [[nodiscard]] static UpdateStatus available(Release release)
    {
        return UpdateStatus(Kind::available, std::move(release));
    }
    [[nodiscard]] static UpdateStatus failed() { return UpdateStatus(Kind::failed); }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    // The release of an available status; nothing for every other status.
    [[nodiscard]] const std::optional<Release>& release() const noexcept { return m_release; }

    friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;

private:
    explicit UpdateStatus(Kind kind, std::optional<Release> release = std::nullopt)
        : m_kind(kind), m_release(std::move(release))
    {}

    Kind m_kind = Kind::idle;
    std::optional<Release> m_release;
};
