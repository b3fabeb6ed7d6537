#pragma once
// The program-wide number of capture channels: 2 per opened capture device (0, 2, ..., 16).
// It belongs to the channel set, which every program with cameras compiles; the server's
// capture card set publishes it once its devices are open, and a program without capture
// leaves it at what it is told.
extern int g_nChannels;
