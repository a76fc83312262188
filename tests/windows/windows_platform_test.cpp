// Winsock behind the network seam and the Windows clock, on the points where Windows differs
// from Linux; and the points where Wine differs from Windows, each pinned with the Windows
// behaviour stated, so that a pass under Wine is not taken for a pass on Windows.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/server_network.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/settings.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_log.h"
#include "support/loopback.h"
#include "support/server_look.h"
#include "support/wait_until.h"

namespace chat {
namespace {

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool Inherited(SocketId id) {
  DWORD flags = 0;
  GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(id)), &flags);
  return (flags & HANDLE_FLAG_INHERIT) != 0;
}

bool IsSocket(SocketId id) {
  int type = 0;
  int length = sizeof type;
  return getsockopt(static_cast<SOCKET>(id), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                    &length) == 0;
}

class WindowsNetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(net_.start()); }
  void TearDown() override { net_.stop(); }
  NetStack net_ = RealNetStack();
};

TEST_F(WindowsNetTest, ASecondListenerOnAPortInUseFailsEvenWithAddressReuse) {
  const SocketId first = NetOpenListener(0);
  ASSERT_NE(first, 0);
  const uint16_t port = testing::BoundPort(first);
  EXPECT_EQ(NetOpenListener(port), 0) << "two servers on one port";
  // Without the exclusive claim another program could bind the port with SO_REUSEADDR and
  // take the connections meant for ours.
  const SOCKET thief = socket(AF_INET, SOCK_STREAM, 0);
  const BOOL on = TRUE;
  setsockopt(thief, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  EXPECT_NE(bind(thief, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
  closesocket(thief);
  NetClose(first);
  const SocketId again = NetOpenListener(port);
  EXPECT_NE(again, 0) << "free again once closed";
  NetClose(again);
}

TEST_F(WindowsNetTest, SocketsAreNotInheritedAndNeverWait) {
  ServerNetwork server;
  ASSERT_NE(OpenServer(server, 0), 0);
  const uint16_t port = testing::BoundPort(server.listener);
  const SocketId client = NetConnect("127.0.0.1", port, 2000);
  ASSERT_NE(client, 0);
  ASSERT_TRUE(testing::WaitUntil([&] { return testing::PollNow(server, 0) == kNewConnection; }));
  const SocketId accepted = EventConnection(server);
  for (SocketId id : {server.listener, client, accepted}) EXPECT_FALSE(Inherited(id)) << id;
  // Nothing queued: both ends return at once instead of waiting.
  char block[16];
  EXPECT_EQ(NetReceiveNow(accepted, block, sizeof block).status, IoStatus::kWouldBlock);
  EXPECT_EQ(NetReceiveNow(client, block, sizeof block).status, IoStatus::kWouldBlock);
  EXPECT_EQ(NetPeek(client, 1).status, IoStatus::kWouldBlock);
  NetClose(client);
  CloseServer(server);
}

// Wine counts no handles (GetProcessHandleCount gives 0), so each socket is asked instead.
TEST_F(WindowsNetTest, CloseServerClosesTheListenerAndEveryConnection) {
  ServerNetwork server;
  ASSERT_NE(OpenServer(server, 0), 0);
  const uint16_t port = testing::BoundPort(server.listener);
  std::vector<SocketId> held = {server.listener};
  int peers[3];
  for (int& peer : peers) {
    peer = testing::ConnectLoopback(port);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::PollNow(server, 0) == kNewConnection; }));
    held.push_back(EventConnection(server));
  }
  CloseServer(server);
  for (int id : held) EXPECT_FALSE(IsSocket(id)) << id;
  for (int peer : peers) {
    EXPECT_TRUE(testing::SeesEof(peer));
    closesocket(static_cast<SOCKET>(peer));
  }
}

TEST_F(WindowsNetTest, OwnAddressComesFromAnAdapterNeverLoopback) {
  const uint32_t own = net_.firstOwnAddress();
  if (own == 0) GTEST_SKIP() << "no adapter with an IPv4 address is up";
  EXPECT_NE(ntohl(own) >> 24, 127u);
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name), 0);
  EXPECT_EQ(net_.computerName(), name);
}

// Windows sleeps in whole ticks of its system timer, about 15.6 ms unless a program asks
// for 1 ms; Wine sleeps what is asked, near 1.08 ms, with or without. The pacer's sleeps of a
// few milliseconds depend on the finer timer, so the request itself is checked here.
// The user's hive keeps the characters the UTF-8 spells, as the registry's own UTF-16 that
// other programs read too, and a second store of the same program reads what the first wrote.
TEST(WindowsSettingsTest, WhatOneStoreWritesTheNextReadsFromTheUsersHive) {
  constexpr const char* kKey = "Software\\chatsettingstest";
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  {
    const Settings first = UserSettings("chatsettingstest");
    EXPECT_EQ(first.read("name"), std::nullopt);
    first.write("name", "\u0141ukasz \U0001F600 \u4F60\u597D \u20AC");
    first.write("port", "6666");
    first.write("port", "7777");
    first.write("empty", "");
  }
  const Settings next = UserSettings("chatsettingstest");
  EXPECT_EQ(next.read("name"), "\u0141ukasz \U0001F600 \u4F60\u597D \u20AC");
  wchar_t kept[64] = {};
  DWORD size = sizeof kept;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\chatsettingstest", L"name", RRF_RT_REG_SZ,
                         nullptr, kept, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(kept), L"\u0141ukasz \U0001F600 \u4F60\u597D \u20AC");
  EXPECT_EQ(next.read("port"), "7777");
  EXPECT_EQ(next.read("empty"), "") << "kept, and empty";
  EXPECT_EQ(next.read("colour"), std::nullopt);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS) << "kept where it belongs";
}

TEST(WindowsClockTest, TheClockAsksForTheOneMillisecondTimer) {
  using Query = LONG(WINAPI*)(ULONG*, ULONG*, ULONG*);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryTimerResolution")));
  ASSERT_NE(query, nullptr);
  const Clock clock = RealClock();
  ULONG coarsest = 0, finest = 0, current = 0;
  ASSERT_EQ(query(&coarsest, &finest, &current), 0);
  if (UnderWine()) {
    // Wine reports one fixed resolution whatever was asked (Windows: 15.6 ms, then 1 ms).
    RecordProperty("timer", "wine-fixed");
  } else {
    EXPECT_LE(current, 10000u) << "100-ns units: at most 1 ms after timeBeginPeriod(1)";
  }
  const uint32_t before = clock.tickCount();
  clock.sleep(5);
  EXPECT_GE(clock.tickCount() - before, 4u);
}

// Windows documents IDOK for a box with only OK closed by Escape; Wine gives IDCANCEL. The
// fatal error box never reads the answer, so either way it returns and gives the windows back.
TEST(WineDifferenceTest, FatalBoxReturnsWhateverEscapeAnswers) {
  HWND other = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  int answer = 0;
  std::thread user([] {
    HWND box = nullptr;
    testing::WaitUntil([&] { return (box = FindWindowA(nullptr, "Error")) != nullptr; },
                       std::chrono::seconds(5));
    if (box != nullptr) PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
  });
  win32::FatalErrorBox("Error", "Ein fehler ist aufgetreten\rFont - Sysy - 0");
  user.join();
  EXPECT_TRUE(IsWindowEnabled(other)) << "enabled again after the box";
  std::thread user2([] {
    HWND box = nullptr;
    testing::WaitUntil([&] { return (box = FindWindowA(nullptr, "Pin")) != nullptr; },
                       std::chrono::seconds(5));
    if (box != nullptr) PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
  });
  answer = MessageBoxA(nullptr, "Escape", "Pin", MB_OK);
  user2.join();
  EXPECT_EQ(answer, UnderWine() ? IDCANCEL : IDOK);
  DestroyWindow(other);
}

// The log font is 12 points at the DPI it is made for: 16 pixels at 96, 24 at 144; its face
// has the euro sign and the quotes that Fixedsys lacks, whatever the program asked for.
TEST(WineDifferenceTest, LogFontHeightFollowsTheDpiAndHasEveryCp1252Character) {
  for (const int dpi : {96, 120, 144, 192}) {
    HFONT font = win32::MakeFont("Fixedsys", 12, dpi);
    ASSERT_NE(font, nullptr);
    LOGFONTW made{};
    GetObjectW(font, sizeof made, &made);
    EXPECT_EQ(made.lfHeight, -MulDiv(12, dpi, 72)) << "a character height, hence negative";
    EXPECT_EQ(made.lfWeight, FW_NORMAL);
    EXPECT_NE(std::wstring(made.lfFaceName), L"Fixedsys");
    HDC screen = GetDC(nullptr);
    HGDIOBJ was = SelectObject(screen, font);
    WORD glyphs[3] = {};
    EXPECT_EQ(
        GetGlyphIndicesW(screen, L"\u20AC\u201E\u201C", 3, glyphs, GGI_MARK_NONEXISTING_GLYPHS),
        3u);
    for (WORD glyph : glyphs) EXPECT_NE(glyph, 0xFFFF) << made.lfFaceName;
    SelectObject(screen, was);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);
  }
}

// Windows counts a process's handles, sockets among them; Wine's count is always 0. A leak
// check by handle count passes under Wine whatever leaks, so the suites ask each socket.
TEST(WineDifferenceTest, HandleCountIsZeroUnderWineOnly) {
  DWORD count = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  if (UnderWine()) {
    EXPECT_EQ(count, 0u);
  } else {
    EXPECT_GT(count, 0u);
  }
}

// Text-mode files end their lines with CRLF on Windows and under Wine alike, unlike Linux:
// files the tests compare are opened in binary mode, and the readme of the zip is CRLF.
TEST(WineDifferenceTest, TextModeFilesEndLinesWithCrLf) {
  char folder[MAX_PATH] = {};
  char path[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  ASSERT_NE(GetTempFileNameA(folder, "crlf", 0, path), 0u);
  std::ofstream(path) << "eins\nzwei\n";
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  DeleteFileA(path);
  EXPECT_EQ(bytes.str(), "eins\r\nzwei\r\n");
}

}  // namespace
}  // namespace chat
