/*
 * Puts an open serial descriptor into raw mode with the given framing and an arbitrary baud rate,
 * returning false when the settings cannot be read or written.
 */
#include "machine/link/PortLine.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetPortLine(int fd, int baud, char parity, int dataBits, int stopBits, bool ctsFlow,
                 bool parityCheck) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | INPCK | IGNPAR);
  if (parityCheck && parity != 'N') t.c_iflag |= INPCK;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | CBAUD);
  t.c_cflag |= CLOCAL | CREAD | BOTHER;
  t.c_cflag |= dataBits == 7 ? CS7 : dataBits == 6 ? CS6 : dataBits == 5 ? CS5 : CS8;
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  if (parity != 'N') t.c_cflag |= PARENB;
  if (parity == 'O') t.c_cflag |= PARODD;
  if (ctsFlow) t.c_cflag |= CRTSCTS;
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(baud);
  // The input rate has its own field, shifted by IBSHIFT. Setting BOTHER there too makes the
  // kernel take c_ispeed as a plain number, as it does c_ospeed.
  t.c_cflag &= ~(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &t) == 0;
}
