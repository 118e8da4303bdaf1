// The tag slots of a source, and the names they are shown under.
#pragma once

namespace audio {

// Tag slots. Readers fill them, writers ask for them through GetTag.
enum TagIndex : int {
  kTagTitle = 0,
  kTagSubject = 1,
  kTagComment = 2,
  kTagCopyright = 3,
  kTagArtist = 4,
  kTagComposer = 5,
  kTagAlbum = 6,
  kTagGenre = 7,
  kTagYear = 8,
  kTagPublisher = 9,
  kTagEngineer = 10,
  kTagInputPath = 11,
  kTagTrack = 12,
  kTagLoopStart = 13,
  kTagLoopEnd = 14,
  kTagLoopKind = 15,
  kTagMidiUnityNote = 16,
  kTagPitchFraction = 17,
  kTagPeak = 18,
  kTagTrackGain = 19,
  kTagAlbumGain = 20,
  kTagCueList = 22,
  kTagCount = 24,
};

// How each slot is named where tags are shown: in a text listing and as a
// JSON key.
struct TagName {
  const char* text;
  const char* json;
};
inline constexpr TagName kTagNames[kTagCount] = {
    {"title", "title"},
    {"subject", "subject"},
    {"comment", "comment"},
    {"copyright", "copyright"},
    {"artist", "artist"},
    {"composer", "composer"},
    {"album", "album"},
    {"genre", "genre"},
    {"year", "year"},
    {"publisher", "publisher"},
    {"engineer", "engineer"},
    {"input path", "inputPath"},
    {"track", "track"},
    {"loop start", "loopStart"},
    {"loop end", "loopEnd"},
    {"loop kind", "loopKind"},
    {"MIDI unity note", "midiUnityNote"},
    {"pitch fraction", "pitchFraction"},
    {"peak", "peak"},
    {"track gain", "trackGain"},
    {"album gain", "albumGain"},
    {"tag 21", "tag21"},
    {"cues", "cues"},
    {"tag 23", "tag23"},
};

}  // namespace audio
