#pragma once
// The host's stand-ins for the media and place facilities of the voice library: the movie
// player that shows a downloaded video, the image picker, the photo album, the video
// export session, the frame grabber, the waiting alert, the location manager and the
// reverse geocoder. Each records what it is asked; answers (picked media, export state,
// locations, placemark names) are handed in by the test. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace tessera {
namespace host {
namespace capture {

// "movie <path> <animated>", "album image <bytes>", "album video <url>", "picker source <n>",
// "picker dismiss", "export <preset> <path>", "alert <title> <message>", "alert dismiss",
// "location start", "location stop", "geocode <lon> <lat>" ...
std::vector<std::string>& records();
void record(const std::string& line);
void reset();

// Presents a full-screen movie player for the file, from the key window's root controller.
void presentMoviePlayer(const std::string& path, bool animated);

} // namespace capture
} // namespace host
} // namespace tessera
