#pragma once
// Handing a file the game wrote (a share card, a clip) to the player. On the desktop the file already
// sits in the player's own folders, so nothing is offered. In a web page the game's files live in the
// page's storage, out of the player's reach: the browser is given the file's bytes and offers them as a
// download, as if the player had followed a link to it.
#include <string>

namespace eng {

// Offers the file at `path` to the player as a download named `fileName` (its last path part is kept;
// empty: the file's own name) of type `mimeType` (empty: application/octet-stream). True when the
// browser was given the bytes; false on the desktop (a no-op), and with a log line when the file cannot
// be read or the page refuses. The browser may still ask the player where to save it.
bool OfferDownload(const std::string& path, const std::string& fileName, const std::string& mimeType);

}  // namespace eng
