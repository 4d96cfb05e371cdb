// Threads and children of the tests never end nor fork the test program.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/Paralelo.h"

using tarvex::test::Filho;
using tarvex::test::Paralelo;

namespace {

// The exception thrown on the worker thread must surface as a nonfatal failure whose text carries
// the exception's message. The macro catches failures reported from any thread, not only the
// test's own.
TEST(Paralelo, AnExceptionOfTheThreadIsAFailureOfTheTest) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(Paralelo([] { throw std::runtime_error("sem banco"); }), "sem banco");
}

TEST(Paralelo, TheThreadIsJoinedWhenTheTestLeavesByAnException) {
  // This flag is atomic because the worker thread writes it and the test thread reads it.
  std::atomic<bool> terminou = false;
  EXPECT_THROW(
      {
        Paralelo lenta([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          terminou = true;
        });
        throw std::runtime_error("falhou");
      },
      std::runtime_error);
  // The flag is true only if the destructor of lenta joined the thread while the exception
  // unwound, since the throw happens long before the 50 ms sleep ends.
  EXPECT_TRUE(terminou);
}

TEST(Filho, TheChildEndsWithWhatItsWorkReturnsOrTwoWhenItThrows) {
  EXPECT_EQ(Filho([] { return 7; }).Espera(), 7);
  EXPECT_EQ(Filho([]() -> int { throw std::runtime_error("sem banco"); }).Espera(), 2);
  Filho filho([] { return 0; });
  EXPECT_EQ(filho.Espera(), 0);
  // Once a child has been waited for, a second Espera returns -1 instead of the exit status.
  EXPECT_EQ(filho.Espera(), -1);
}

}  // namespace
