#include "connectionchecks.h"
#include "consoletestenv.h"
#include "troubledfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(ConnectionChecks, LinkAddressesAreIpv4AddressesOnly)
{
    for (const char* good : {"127.0.1.20", "127.0.0.1", "0.0.0.0"})
        EXPECT_TRUE(linkAddressProblem(good).isEmpty()) << good;
    EXPECT_EQ(linkAddressProblem(""), QStringLiteral("请填写地址"));
    // The link opens no host name: one would be saved and never connect.
    for (const char* bad :
         {"localhost", "crawler-1.local", "127.0.1.300", "127.0.1", "1.2.3.4.5", "127.0.01.2",
          "two words", "127.0.0.1:20108", "rtsp://127.0.0.1/x", "::1"})
        EXPECT_EQ(linkAddressProblem(bad), QStringLiteral("应为 IPv4 地址")) << bad;
}

TEST(ConnectionChecks, CameraAddressesAlsoTakeAPortAPathOrAnRtspUrl)
{
    for (const char* good :
         {"127.0.1.64", "cam.local", "127.0.1.64:8554", "127.0.1.64/h264/ch1/main/av_stream",
          "cam:554/live", "rtsp://127.0.1.64:554/live", "RTSP://cam.local/x?y=1",
          "rtsp://user:p%40ss@127.0.1.64/Streaming/Channels/101"})
        EXPECT_TRUE(cameraAddressProblem(good).isEmpty()) << good;
    EXPECT_EQ(cameraAddressProblem(""), QStringLiteral("请填写地址"));
    for (const char* bad :
         {"127.0.1.300", "rtsp://", "rtsp://127.0.1.300/x", "rtsp://cam:70000/x", "http://cam/x",
          "cam:0", "cam:port/x", "cam /x", "sim:main", "/dev/video0"})
        EXPECT_EQ(cameraAddressProblem(bad),
                  QStringLiteral("应为 IPv4 地址、主机名或 rtsp:// 地址"))
            << bad;
}

TEST(ConnectionChecks, PortsAndFrameRatesAreWholeNumbersInRange)
{
    for (const char* good : {"1", "554", "20108", "65535"})
        EXPECT_TRUE(portProblem(good).isEmpty()) << good;
    for (const char* bad : {"", "0", "65536", "-1", "12a", "0x10", "1e3", "5 54", "100000"})
        EXPECT_EQ(portProblem(bad), QStringLiteral("端口应为 1–65535")) << bad;
    for (const char* good : {"1", "25", "60"})
        EXPECT_TRUE(frameRateProblem(good).isEmpty()) << good;
    for (const char* bad : {"", "0", "61", "12.5", "-25", "twenty"})
        EXPECT_EQ(frameRateProblem(bad), QStringLiteral("帧率应为 1–60")) << bad;
}

TEST(ConnectionChecks, SaveFoldersAreAbsoluteExistAndTakeAFile)
{
    const QString folder = testenv::home() + "/checked/";
    QDir().mkpath(folder);
    EXPECT_TRUE(folderProblem(folder).isEmpty());
    EXPECT_TRUE(QDir(folder).isEmpty()); // the probe leaves nothing behind
    EXPECT_EQ(folderProblem(""), QStringLiteral("请选择文件夹"));
    // Even a relative path that names the very folder from here.
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(testenv::home()));
    EXPECT_EQ(folderProblem("checked/"), QStringLiteral("应为绝对路径（以 / 开头）"));
    EXPECT_EQ(folderProblem("D:/checked/"), QStringLiteral("应为绝对路径（以 / 开头）"));
    QDir::setCurrent(workingFolder);
    EXPECT_EQ(folderProblem(folder + "missing/"), QStringLiteral("文件夹不存在"));
    QFile file(folder + "recording.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(folderProblem(file.fileName()), QStringLiteral("文件夹不存在"));
    TroubledFolder readOnly(folder, TroubledFolder::Trouble::ReadOnly);
    ASSERT_TRUE(readOnly.ready());
    EXPECT_EQ(folderProblem(folder), QStringLiteral("文件夹不可写"));
}

} // namespace
