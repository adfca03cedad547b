#pragma once
// Line settings through termios2, which takes any baud rate (227,272 and 1,020,000 are not in
// the standard table). Kept apart because its kernel header cannot meet <termios.h>.
bool SetPortLine(int fd, int baud, char parity, int dataBits, int stopBits, bool ctsFlow,
                 bool parityCheck);
