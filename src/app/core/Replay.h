// Replays: everything a World was given, scene by scene, so that any run plays again exactly
// (the format is in docs/REPLAY.md). The recorder listens at the World's one door for input;
// the player feeds a fresh World the same frames and checks, at the end of every scene, that
// the run came out as recorded.
#pragma once
#include "app/core/ReplayCompression.h"
#include "app/core/ReplayFileWriter.h"
#include "app/core/ReplayFormat.h"
#include "app/core/ReplayPlayer.h"
#include "app/core/ReplayRecorder.h"
