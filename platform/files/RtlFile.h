#pragma once
// Run-time files: untyped binary files of 1-byte records and text files, with the I/O
// result codes the system reports. (Being written.)
