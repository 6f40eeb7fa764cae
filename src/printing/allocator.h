#pragma once

namespace kelvaro {

// Qt's PDF writer, behind every print job and PDF file, takes a 10 MB buffer for each page
// it compresses and frees it again. With the C library's defaults that memory goes back to
// the system after every page and is faulted in afresh for the next, which doubles the
// time of a batch. Called once at start: freed memory up to that size stays in the process
// for the next page. Does nothing where the C library offers no such setting.
void keepPageBuffersForReuse();

} // namespace kelvaro
