// Network camera SDK and player subset over FFmpeg. Same call names,
// records and results as the camera vendor's SDK, as far as the camera
// libraries use them.
#pragma once

#include <cstdint>

#include "CameraErrors.h"

#define NETCAM_API extern "C" __attribute__((visibility("default")))

// Error codes of PlayM4_GetLastError.
constexpr uint32_t PLAYM4_NOERROR = 0;
constexpr uint32_t PLAYM4_PARA_OVER = 1;
constexpr uint32_t PLAYM4_ORDER_ERROR = 2;
constexpr uint32_t PLAYM4_DEC_VIDEO_ERROR = 4;
constexpr uint32_t PLAYM4_ALLOC_MEMORY_ERROR = 6;
constexpr uint32_t PLAYM4_BUF_OVER = 11;
constexpr uint32_t PLAYM4_CREATE_OBJ_ERROR = 12;

// Stream callback data types.
constexpr uint32_t NET_DVR_SYSHEAD = 1;
constexpr uint32_t NET_DVR_STREAMDATA = 2;

// Exception callback types.
constexpr uint32_t EXCEPTION_PREVIEW = 0x8003;
constexpr uint32_t PREVIEW_RECONNECTSUCCESS = 0x8016;

// Player constants.
constexpr uint32_t STREAME_REALTIME = 0;
constexpr int32_t T_YV12 = 3;

struct NET_DVR_DEVICEINFO_V30 {
    uint8_t sSerialNumber[48];
    uint8_t byAlarmInPortNum;
    uint8_t byAlarmOutPortNum;
    uint8_t byDiskNum;
    uint8_t byDVRType;
    uint8_t byChanNum;
    uint8_t byStartChan;
    uint8_t byAudioChanNum;
    uint8_t byIPChanNum;
    uint8_t byRes[24];
};
static_assert(sizeof(NET_DVR_DEVICEINFO_V30) == 80, "device record size");

struct NET_DVR_DEVICEINFO_V40 {
    NET_DVR_DEVICEINFO_V30 struDeviceV30;
    uint8_t bySupportLock;
    uint8_t byRetryLoginTime;
    uint8_t byPasswordLevel;
    uint8_t byProxyType;
    uint32_t dwSurplusLockTime;
    uint8_t byCharEncodeType;
    uint8_t bySupportDev5;
    uint8_t bySupport;
    uint8_t byLoginMode;
    uint32_t dwOEMCode;
    int32_t iResidualValidity;
    uint8_t byResidualValidity;
    uint8_t byRes2[243];
};
static_assert(sizeof(NET_DVR_DEVICEINFO_V40) == 344, "device record size");

using fLoginResultCallBack = void (*)(int32_t lUserID, uint32_t dwResult,
                                      NET_DVR_DEVICEINFO_V30* lpDeviceInfo, void* pUser);

struct NET_DVR_USER_LOGIN_INFO {
    char sDeviceAddress[129];
    uint8_t byUseTransport;
    uint16_t wPort;
    char sUserName[64];
    char sPassword[64];
    fLoginResultCallBack cbLoginResult;
    void* pUser;
    int32_t bUseAsynLogin;
    uint8_t byRes3[128];
};

struct NET_DVR_PREVIEWINFO {
    int32_t lChannel;
    uint32_t dwStreamType;
    uint32_t dwLinkMode;
    void* hPlayWnd; // IVideoWindow*, may be null
    uint32_t bBlocked;
    uint32_t bPassbackRecord;
    uint8_t byPreviewMode;
    uint8_t byStreamID[32];
    uint8_t byProtoType;
    uint8_t byRes1[2];
    uint32_t dwDisplayBufNum;
    uint8_t byRes[216];
};

struct NET_DVR_CLIENTINFO {
    int32_t lChannel;
    int32_t lLinkMode;
    void* hPlayWnd; // IVideoWindow*
    char* sMultiCastIP;
    uint8_t byProtoType;
    uint8_t byRes[3];
};

struct FRAME_INFO {
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStamp; // milliseconds
    int32_t nType;  // T_YV12
    int32_t nFrameRate;
    uint32_t dwFrameNum;
};

using REALDATACALLBACK = void (*)(int32_t lPlayHandle, uint32_t dwDataType, uint8_t* pBuffer,
                                  uint32_t dwBufSize, void* pUser);
using EXCEPTIONCALLBACK = void (*)(uint32_t dwType, int32_t lUserID, int32_t lHandle, void* pUser);
using DECCBFUN = void (*)(int32_t nPort, char* pBuf, int32_t nSize, FRAME_INFO* pFrameInfo,
                          void* nReserved1, int32_t nReserved2);

// Network side. Functions returning int report 1 for success and 0 for failure.
NETCAM_API int NET_DVR_Init();
NETCAM_API int NET_DVR_Cleanup();
NETCAM_API int NET_DVR_SetConnectTime(uint32_t dwWaitTime, uint32_t dwTryTimes);
NETCAM_API int NET_DVR_SetReconnect(uint32_t dwInterval, int32_t bEnableRecon);
NETCAM_API int NET_DVR_SetExceptionCallBack_V30(uint32_t nMessage, void* hWnd,
                                                EXCEPTIONCALLBACK fExceptionCallBack, void* pUser);
// Address forms: a URL or file path as it is (user and password go into an
// rtsp:// URL without any); a bare address "host[:port]" plays
// rtsp://user:password@host:port/Streaming/Channels/<channel><stream> (101:
// channel 1, main stream) and "host[:port]/path" that path; or
// sim:NAME[?w=W&h=H&fps=F] for the built-in simulated camera (fps=0: as fast
// as the receiver takes frames). The open must succeed within the connect
// wait; NET_DVR_Cleanup ends the logins under way.
NETCAM_API int32_t NET_DVR_Login_V40(NET_DVR_USER_LOGIN_INFO* pLoginInfo,
                                     NET_DVR_DEVICEINFO_V40* lpDeviceInfo);
NETCAM_API int NET_DVR_Logout(int32_t lUserID);
// Play handles are >= 1; -1 on failure.
NETCAM_API int32_t NET_DVR_RealPlay_V40(int32_t lUserID, NET_DVR_PREVIEWINFO* lpPreviewInfo,
                                        REALDATACALLBACK fRealDataCallBack_V30, void* pUser);
NETCAM_API int32_t NET_DVR_RealPlay(int32_t lUserID, NET_DVR_CLIENTINFO* lpClientInfo);
NETCAM_API int NET_DVR_StopRealPlay(int32_t lRealHandle);
// Error code of the calling thread's last call.
NETCAM_API uint32_t NET_DVR_GetLastError();
// Text of the calling thread's last error; its code goes to *pErrorNo when
// that is not null.
NETCAM_API const char* NET_DVR_GetErrorMsg(int32_t* pErrorNo);

// Player side.
NETCAM_API int PlayM4_GetPort(int32_t* nPort);
NETCAM_API int PlayM4_SetStreamOpenMode(int32_t nPort, uint32_t nMode);
NETCAM_API int PlayM4_OpenStream(int32_t nPort, uint8_t* pFileHeadBuf, uint32_t nSize,
                                 uint32_t nBufPoolSize);
NETCAM_API int PlayM4_Play(int32_t nPort, void* hWnd);
NETCAM_API int PlayM4_SetDecCallBack(int32_t nPort, DECCBFUN DecCBFun);
NETCAM_API int PlayM4_InputData(int32_t nPort, uint8_t* pBuf, uint32_t nSize);
NETCAM_API uint32_t PlayM4_GetLastError(int32_t nPort);
NETCAM_API int PlayM4_Stop(int32_t nPort);
NETCAM_API int PlayM4_CloseStream(int32_t nPort);
NETCAM_API int PlayM4_FreePort(int32_t nPort);
