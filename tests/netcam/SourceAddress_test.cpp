#include "SourceAddress.h"

#include <gtest/gtest.h>

using netcam::RedactCredentials;
using netcam::ResolveAddress;
using netcam::SourceSpec;

TEST(SourceAddress, BareHostBecomesRtspWithCredentialsAndPort)
{
    const auto spec = ResolveAddress("127.0.0.1", 8554, "admin", "p@ss:w/rd");
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, SourceSpec::Kind::Url);
    EXPECT_EQ(spec->url, "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:8554/");
    EXPECT_EQ(ResolveAddress("camera-1", 0, "", "")->url, "rtsp://camera-1:554/");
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
