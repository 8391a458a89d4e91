// Process entry of ZorviSync.exe: the composition root runs the whole program.

#include <windows.h>

#include "app/windows/WindowsProgram.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  zorvi::WindowsProgram program;
  return program.run(instance, showCommand);
}
