// Turns the address of a login into the source it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace netcam {

struct SimParams {
    std::string name;
    int width = 1920;
    int height = 1080;
    int fps = 25; // 0: unthrottled
};

struct SourceSpec {
    enum class Kind { Sim, Url, File };
    Kind kind = Kind::Url;
    std::string url; // may carry credentials: never log it unredacted
    SimParams sim;
    // For a bare address without a path, "rtsp://user:password@host:port":
    // the play's channel and stream choose the path (ForChannel).
    std::string cameraRoot;
};

// Empty for an address that names nothing usable. A bare address
// ("host", "host:port", "[v6]:port", optionally followed by "/path") becomes
// an rtsp:// URL; without a path it names channel 1's main stream.
std::optional<SourceSpec> ResolveAddress(const std::string& address, uint16_t port,
                                         const std::string& user, const std::string& password);

// The source a play of channel and stream type (0 main, 1 sub) opens: a bare
// address without a path plays "/Streaming/Channels/<channel><stream>" (101:
// channel 1, main stream); every other source is the same for all channels.
SourceSpec ForChannel(SourceSpec spec, int32_t channel, uint32_t streamType);

// Replaces the password of every "scheme://user:password@" in text.
std::string RedactCredentials(std::string text);

} // namespace netcam
