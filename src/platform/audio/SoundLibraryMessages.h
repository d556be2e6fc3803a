#pragma once

// The sound libraries under OpenAL Soft write their own complaints to standard error: libasound
// about every missing card or PCM (nine lines for each failed open on a machine without a sound
// server), OpenAL Soft about each device it cannot open. A program that waits for a sound server
// that never comes would keep doing so, and the user can do nothing with the lines. This keeps
// them out; OpenAL's own messages come back when the user sets ALSOFT_LOGLEVEL.
namespace SoundLibraryMessages {

// Call once at start, before any other thread runs and before the first sound device opens.
void keepOutOfStandardError();

} // namespace SoundLibraryMessages
