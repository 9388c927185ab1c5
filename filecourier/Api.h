#pragma once
// What the file-store library exports: its classes and the functions its
// tests call. The program never links it: it makes FTPClient by name.
#define FILECOURIER_API __attribute__((visibility("default")))
