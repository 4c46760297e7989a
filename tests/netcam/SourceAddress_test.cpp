#include "SourceAddress.h"

#include <gtest/gtest.h>

using netcam::ForChannel;
using netcam::RedactCredentials;
using netcam::ResolveAddress;
using netcam::SourceSpec;

TEST(SourceAddress, BareHostPlaysTheChannelsStreamWithCredentialsAndPort)
{
    const auto spec = ResolveAddress("127.0.0.1", 8554, "admin", "p@ss:w/rd");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, SourceSpec::Kind::Url);
    EXPECT_EQ(spec->url, "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:8554/Streaming/Channels/101");
    EXPECT_EQ(ForChannel(*spec, 1, 1).url,
              "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:8554/Streaming/Channels/102");
    EXPECT_EQ(ForChannel(*spec, 2, 0).url,
              "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:8554/Streaming/Channels/201");
    // Channel 0 (unset) means the first channel.
    EXPECT_EQ(ForChannel(*ResolveAddress("camera-1", 0, "", ""), 0, 0).url,
              "rtsp://camera-1:554/Streaming/Channels/101");
    EXPECT_EQ(ResolveAddress("camera-1/", 0, "", "")->url,
              "rtsp://camera-1:554/Streaming/Channels/101");
}

TEST(SourceAddress, BareAddressWithAPathOrPortKeepsThem)
{
    const auto path = ResolveAddress("127.0.0.64/h264/ch1/main/av_stream", 554, "u", "pw");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->url, "rtsp://u:pw@127.0.0.64:554/h264/ch1/main/av_stream");
    EXPECT_EQ(ForChannel(*path, 2, 1).url, path->url); // a path names the stream itself
    EXPECT_EQ(ResolveAddress("127.0.0.1:8554/live", 554, "", "")->url,
              "rtsp://127.0.0.1:8554/live");
    EXPECT_EQ(ResolveAddress("[::1]:8554", 0, "", "")->url,
              "rtsp://[::1]:8554/Streaming/Channels/101");
    EXPECT_EQ(ResolveAddress("fe80::1", 0, "", "")->url,
              "rtsp://[fe80::1]:554/Streaming/Channels/101");
    EXPECT_EQ(ForChannel(*ResolveAddress("rtsp://h/x", 0, "", ""), 2, 1).url, "rtsp://h/x");
}

TEST(SourceAddress, UrlsKeepTheirFormAndRtspGetsMissingCredentials)
{
    EXPECT_EQ(ResolveAddress("rtsp://127.0.0.1:9/live", 0, "u", "pw")->url,
              "rtsp://u:pw@127.0.0.1:9/live");
    EXPECT_EQ(ResolveAddress("rtsp://a:b@127.0.0.1:9/live", 0, "u", "pw")->url,
              "rtsp://a:b@127.0.0.1:9/live");
    EXPECT_EQ(ResolveAddress("tcp://127.0.0.1:9", 0, "u", "pw")->url, "tcp://127.0.0.1:9");
    const auto file = ResolveAddress("/tmp/clip.mp4", 0, "", "");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, SourceSpec::Kind::File);
}

TEST(SourceAddress, SimulatedCameraParameters)
{
    const auto plain = ResolveAddress("sim:rear", 0, "", "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, SourceSpec::Kind::Sim);
    EXPECT_EQ(plain->sim.name, "rear");
    EXPECT_EQ(plain->sim.width, 1920);
    EXPECT_EQ(plain->sim.height, 1080);
    EXPECT_EQ(plain->sim.fps, 25);
    const auto sized = ResolveAddress("sim:main?w=320&h=240&fps=0", 0, "", "");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->sim.width, 320);
    EXPECT_EQ(sized->sim.height, 240);
    EXPECT_EQ(sized->sim.fps, 0);
}

TEST(SourceAddress, RejectsUnusableAddresses)
{
    EXPECT_FALSE(ResolveAddress("", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("sim:x?w=321&h=240", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("sim:x?w=8&h=8", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("sim:x?fps=-1", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("sim:x?colour=1", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("sim:x?w=abc", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("host name with spaces", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("127.0.0.1/a path", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("127.0.0.1:99999", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("127.0.0.1:/x", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("[::1", 0, "", ""));
    EXPECT_FALSE(ResolveAddress("[::1]x", 0, "", ""));
}

TEST(SourceAddress, RedactionHidesEveryPassword)
{
    const auto text = RedactCredentials("open rtsp://admin:secret@127.0.0.1:554/ and "
                                        "rtsp://u:other@h/x failed");
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("other"), std::string::npos);
    EXPECT_NE(text.find("rtsp://admin:***@127.0.0.1:554/"), std::string::npos);
    EXPECT_EQ(RedactCredentials("rtsp://127.0.0.1:554/live"), "rtsp://127.0.0.1:554/live");
}
