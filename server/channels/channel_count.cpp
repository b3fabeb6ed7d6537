/*
 * Defines the program-wide channel count, which starts at zero.
 */
#include "server/channels/channel_count.h"

int g_nChannels = 0;
