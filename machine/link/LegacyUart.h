#pragma once
// The PC UART of the oldest plotters (the ANC and HP-GL outputs), reached through its
// registers. User programs here cannot issue port instructions, so the registers are
// served by a device object: by default a termios form on the serial device that the port
// table gives for COM1 or COM2, in tests a recording fake.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// While set, no byte is written to or read from any port (reads report that nothing came):
// a plot drawn on the screen only.
extern std::atomic<uint8_t> ScreenOnlyFlag;

// Register bases of COM1 and COM2.
constexpr uint16_t Com1Base = 0x3F8;
constexpr uint16_t Com2Base = 0x2F8;

// The selected port's register base (0 until UARTSetup).
extern uint16_t UartSelectedPort;
// The ANC output's running byte count and its flag that the limit was already reported.
extern int32_t AncByteCount;
extern uint8_t AncLimitReported;

// The eight registers of one UART: 0 data (divisor low with DLAB), 1 divisor high with
// DLAB, 3 line control, 5 line status, 6 modem status.
class UartDevice {
public:
  virtual ~UartDevice() = default;
  virtual uint8_t In(uint16_t base, int reg) = 0;
  virtual void Out(uint16_t base, int reg, uint8_t value) = 0;
  // A new job: the ports are opened again when next used, so that a device that went away
  // and came back (a USB adapter replugged) is reached, and the failure below is cleared.
  virtual void Reopen() {}
  // True when a byte written since the last Reopen did not reach the device (it is absent
  // or has gone away).
  virtual bool WriteFailed() const { return false; }
};

// Installs the device behind the registers and returns the one it replaced.
std::unique_ptr<UartDevice> SetUartDevice(std::unique_ptr<UartDevice> device);
// The termios form: COM1's registers act on the device of COM1 in the port table, COM2's on
// COM2's. A line control write without the divisor latch applies the framing and the baud
// rate (115,200 / divisor) to the device; a data write sends the byte; the line status shows
// the transmitter empty once the device's output queue has drained; the modem status shows
// CTS as the device reports it. An absent device reads as 0xFF, as empty ports do.
std::unique_ptr<UartDevice> NewTermiosUart();

// A fake that records every register write and whose CTS line a test scripts.
class FakeUart : public UartDevice {
public:
  struct Write {
    uint16_t base;
    int reg;
    uint8_t value;
  };
  std::vector<Write> writes;
  // Consecutive modem-status reads that show CTS off before it comes on; -1 keeps it off.
  int ctsOffReads = 0;
  // Consecutive line-status reads that show the transmitter busy before each byte.
  int busyReadsPerByte = 0;
  int lineStatusReads = 0;
  int modemStatusReads = 0;
  // The data bytes written while the divisor latch was off, in order.
  std::string sent;
  // From this data byte (counted from 0 since the last Reopen) on, writes fail; -1 never.
  int failFromByte = -1;
  int reopens = 0;

  uint8_t In(uint16_t base, int reg) override;
  void Out(uint16_t base, int reg, uint8_t value) override;
  void Reopen() override;
  bool WriteFailed() const override { return failed_; }

private:
  uint8_t lineControl_ = 0;
  int busyLeft_ = 0;
  int bytesSinceReopen_ = 0;
  bool failed_ = false;
};

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
uint8_t UARTRead(int reg);
void UARTWrite(int reg, uint8_t value);
// Selects the port and sets its line up for a new job; the port's device is opened afresh.
bool UARTSetup(int portIndex, int parity, int stopBits, int charSize);
// True when a byte of this job did not reach the port's device.
bool UARTWriteFailed();
bool UARTClearToSend();
// Each byte waits for the transmitter at most UartWriteTimeout hundredths of a second (and
// not at all once the operator stopped); false when a byte could not be sent or written.
extern int UartWriteTimeout;
bool UARTWriteString(const std::string& text);
