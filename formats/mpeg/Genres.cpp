/*
 * Maps ID3v1 genre numbers to names through a fixed table, and builds the text form that tags
 * store. GenreName is the bounds check that every lookup goes through. FormatGenre writes "Other"
 * in place of any number outside the list, so its output always names a list genre, while its
 * return value tells whether the number was valid.
 */
#include "formats/mpeg/Genres.h"

#include <cstdio>

namespace audio {
namespace {

// In the order of the ID3v1 genre numbers, with the usual extensions.
constexpr const char* kGenres[kGenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal",
    // 10
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    // 20
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient",
    "Trip-Hop", "Vocal", "Jazz+Funk",
    // 30
    "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise",
    // 40
    "Alt Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic",
    // 50
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream",
    "Southern Rock", "Comedy", "Cult", "Gangsta Rap",
    // 60
    "Top 40", "Christian Rap", "Pop / Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes",
    // 70
    "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock",
    // 80
    "Folk", "Folk / Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass",
    // 90
    "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    // 100
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass",
    "Primus", "Porn Groove",
    // 110
    "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad",
    "Rhythmic Soul", "Freestyle",
    // 120
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro - House", "Dance Hall", "Goa",
    "Drum & Bass", "Club - House", "Hardcore",
    // 130
    "Terror", "Indie", "Brit Pop", "Black Punk", "Polish Punk", "Beat", "Christian Gangsta Rap",
    "Heavy Metal", "Black Metal", "Crossover",
    // 140
    "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
    "Japanese Pop", "Synth Pop"};

}  // namespace

// This range test is the only guard on the table: a negative number, or 148 and above, gives null.
const char* GenreName(int number) {
  return number >= 0 && number < kGenreCount ? kGenres[number] : nullptr;
}

// `out` must hold kGenreTextSize bytes, and snprintf cuts anything longer. For example, 17 with
// withNumber gives "(17)Rock" and returns true, while 200 gives "(12)Other" and returns false.
bool FormatGenre(char* out, int number, bool withNumber) {
  const bool known = GenreName(number) != nullptr;
  // Replacing the number before indexing keeps kGenres[number] inside the table.
  if (!known) number = kOtherGenre;
  if (withNumber) {
    std::snprintf(out, kGenreTextSize, "(%d)%s", number, kGenres[number]);
  } else {
    std::snprintf(out, kGenreTextSize, "%s", kGenres[number]);
  }
  return known;
}

}  // namespace audio
