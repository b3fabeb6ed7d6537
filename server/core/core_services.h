#pragma once
// What a program adds to the core beyond the channels, the accounts, the job queue and the
// settings: the server program installs its configuration file, its listeners, its answering
// modem and its announcements here (server/services); the monitoring client installs nothing,
// so its core keeps no file and opens no port and no line whatever its settings say. The core
// calls these at the points where a settings change or its tick concerns them.
class ICoreServices {
public:
    virtual ~ICoreServices() = default;
    // The profile was read (UI thread): settle which configuration file the path leads to,
    // and open what its switches ask for, without waiting.
    virtual void OnProfileLoaded() = 0;
    // The remote-control switch of the profile was read (UI thread).
    virtual void OnRemoteSwitchLoaded() = 0;
    // A settings blob was applied (UI thread): start what its switches ask for.
    virtual void OnFileLoaded() = 0;
    // The announcement settings or their switch changed (UI thread).
    virtual void OnAnnounceChanged() = 0;
    // One run of the core tick, after the channel set's (core tick thread).
    virtual void Tick(int tick) = 0;
    // Before the core's parts go (UI thread): ends every port, line and thread that uses them.
    virtual void Stop() = 0;
};
