/*
 * Checks the device layers from the bottom up: run states and their races, ports and connectors,
 * then value histories and the Runge-Kutta models built on them. In the thread tests inicia
 * launches the device's loop and acaba hands back the thread for the caller to join, so a test
 * ends what it started before its device goes out of scope. The link, history and model tests
 * start no thread and call actualiza by hand, which makes each exchange or shift happen at a known
 * point. A linked value goes from the writer's float through the connector to the reader's float.
 * In a model, rk4 reads the queues and writes valores, and actualiza then shifts valores into the
 * queues.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/hilos.h"
#include "core/base.h"
#include "core/conectable.h"
#include "core/conector.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Waits (generously) until a running device has ticked at least n times.
bool espera_ticks(const Dispositivo& d, unsigned n) {
  return espera([&] { return d.obtiene_tiempo() >= n; });
}

}  // namespace

// ------------------------------------------------------------------ periods

struct CasoPeriodo {
  unsigned frecuencia;
  // Whole microseconds, with the fraction cut off: 30 Hz gives 33333.33, so 33333.
  int period_us;
  // Compared with EXPECT_EQ, so it has to be the exact float and not merely a close one.
  float periodo;
};

// The 1999 at 500 Hz is intended. The float 0.002f lies slightly above 0.002, so scaling it by a
// million and truncating would give 2000; the expected value needs a more precise quotient that
// falls just under 2000 before the cut. Frequency 0 is accepted without a division result: both
// periods are 0 and the device is not startable.
TEST(Periodo, MicrosegundosTruncadosEnPrecisionExtendida) {
  const CasoPeriodo casos[] = {
      {1, 1000000, 1.0f},    {5, 200000, 0.2f},  {10, 100000, 0.1f},  {20, 50000, 0.05f},
      {30, 33333, 1 / 30.f}, {50, 20000, 0.02f}, {100, 10000, 0.01f}, {200, 5000, 0.005f},
      {500, 1999, 0.002f},   {0, 0, 0.0f},
  };
  for (const CasoPeriodo& c : casos) {
    Dispositivo d(c.frecuencia, 1);
    EXPECT_EQ(d.obtiene_period_us(), c.period_us) << c.frecuencia << " Hz";
    EXPECT_EQ(d.obtiene_period(), c.periodo) << c.frecuencia << " Hz";
    EXPECT_EQ(d.obtiene_ejecutable(), c.frecuencia != 0) << c.frecuencia << " Hz";
  }
}

// --------------------------------------------------------------- run states

enum class Estado { no_ejecutable, parado, en_marcha, pausado };

struct Flags {
  bool ejecutable, ejecucion, pausa;
};

// Pausing is a refinement of running, so a paused device still reports ejecucion as true.
Flags flags_de(Estado e) {
  switch (e) {
    case Estado::no_ejecutable: return {false, false, false};
    case Estado::parado: return {true, false, false};
    case Estado::en_marcha: return {true, true, false};
    case Estado::pausado: return {true, true, true};
  }
  // Reached only by a value outside the enumerators; the empty braces give three false flags.
  return {};
}

// Expects a freshly built device. It does nothing for no_ejecutable and parado, because those
// depend on the frequency the caller constructed it with. A failed ASSERT returns from this helper
// only, and the caller carries on.
void lleva_a(Dispositivo& d, Estado e) {
  if (e == Estado::en_marcha || e == Estado::pausado) {
    ASSERT_EQ(d.inicia(), 0);
  }
  if (e == Estado::pausado) {
    ASSERT_EQ(d.pausa(true), 0);
  }
}

// One operation tried from the four starting states. Both arrays are indexed by the numeric value
// of Estado, so reordering that enum would silently misalign every row.
struct CasoEstado {
  const char* operacion;
  std::function<int(Dispositivo&)> aplica;
  int codigo[4];      // per starting state, in the order of Estado
  Estado despues[4];  // state after the operation
};

TEST(EstadosDeEjecucion, CadaEstadoContraCadaOperacion) {
  using E = Estado;
  auto acaba = [](Dispositivo& d) {
    // No row expects 99, so an acaba that left its argument untouched would fail the comparison.
    int error = 99;
    std::thread& hilo = d.acaba(error);
    // Join only after a successful stop: a refused one may return a thread that is not joinable,
    // and joining that throws.
    if (error == 0) hilo.join();
    return error;
  };
  // The refusal codes differ by cause. For pausa(true), -1 means not running and -2 already
  // paused; pausa(false) gives -2 whenever there is no pause to lift, even on a device that cannot
  // run. Stopping a paused device must also clear the pause, hence parado in the last column of
  // acaba.
  const CasoEstado casos[] = {
      {"inicia", [](Dispositivo& d) { return d.inicia(); }, {-1, 0, -1, -1},
       {E::no_ejecutable, E::en_marcha, E::en_marcha, E::pausado}},
      {"acaba", acaba, {-1, -1, 0, 0}, {E::no_ejecutable, E::parado, E::parado, E::parado}},
      {"pausa(true)", [](Dispositivo& d) { return d.pausa(true); }, {-1, -1, 0, -2},
       {E::no_ejecutable, E::parado, E::pausado, E::pausado}},
      {"pausa(false)", [](Dispositivo& d) { return d.pausa(false); }, {-2, -2, -2, 0},
       {E::no_ejecutable, E::parado, E::en_marcha, E::en_marcha}},
      {"desactiva_ejecucion", [](Dispositivo& d) { return d.desactiva_ejecucion(); }, {-1, 0, -1, -1},
       {E::no_ejecutable, E::no_ejecutable, E::en_marcha, E::pausado}},
  };
  const E estados[] = {E::no_ejecutable, E::parado, E::en_marcha, E::pausado};
  for (const CasoEstado& c : casos) {
    for (int s = 0; s < 4; ++s) {
      // A new device for each cell, so no operation inherits the effects of an earlier one.
      // Frequency 0 is what produces the state that cannot run.
      Dispositivo d(estados[s] == E::no_ejecutable ? 0 : 1000, 7);
      lleva_a(d, estados[s]);
      EXPECT_EQ(c.aplica(d), c.codigo[s]) << c.operacion << " from state " << s;
      const Flags f = flags_de(c.despues[s]);
      EXPECT_EQ(d.obtiene_ejecutable(), f.ejecutable) << c.operacion << " from state " << s;
      EXPECT_EQ(d.obtiene_ejecucion(), f.ejecucion) << c.operacion << " from state " << s;
      EXPECT_EQ(d.obtiene_pausa(), f.pausa) << c.operacion << " from state " << s;
      // Some operations leave the thread running and others have already ended it; this call is
      // made in both situations.
      detiene(d);
    }
  }
}

// A paused device ticks at most once more (the period under way); a second device
// at the same rate is the clock that shows it holding.
TEST(EstadosDeEjecucion, PausadoNoCuentaReanudadoSigueYParadoTermina) {
  Dispositivo d(1000, 1), reloj(1000, 2);
  ASSERT_EQ(d.inicia(), 0);
  ASSERT_EQ(reloj.inicia(), 0);
  ASSERT_TRUE(espera_ticks(d, 1));
  ASSERT_EQ(d.pausa(true), 0);
  // Read after the pause was accepted, but the period under way may still add its tick, which is
  // why the check below allows one more.
  const unsigned al_pausar = d.obtiene_tiempo();
  // Waits for 20 ticks of the other device, about 20 ms at 1000 Hz, so a device that ignored the
  // pause would have gone well past the allowed single tick.
  ASSERT_TRUE(espera_ticks(reloj, reloj.obtiene_tiempo() + 20));
  EXPECT_LE(d.obtiene_tiempo(), al_pausar + 1);
  ASSERT_EQ(d.pausa(false), 0);
  // A held device can reach at most al_pausar + 1, so arriving at + 3 proves that the thread left
  // the gate.
  ASSERT_TRUE(espera_ticks(d, al_pausar + 3));
  detiene(reloj);
  // Paused again so that the stop finds the gate closed; acaba has to open it or the join below
  // would block for good.
  ASSERT_EQ(d.pausa(true), 0);
  int error = -1;
  std::thread& hilo = d.acaba(error);
  ASSERT_EQ(error, 0);
  hilo.join();  // returns only if the gate was opened
  EXPECT_FALSE(d.obtiene_pausa());
}

TEST(EstadosDeEjecucion, ElTiempoSeAcumulaEntreEjecuciones) {
  Dispositivo d(1000, 1);
  ASSERT_EQ(d.inicia(), 0);
  ASSERT_TRUE(espera_ticks(d, 3));
  detiene(d);
  // Read once the thread has been stopped, so the count can no longer move and is a fixed base for
  // the second run.
  const unsigned primera = d.obtiene_tiempo();
  ASSERT_EQ(d.inicia(), 0);
  ASSERT_TRUE(espera_ticks(d, primera + 3));
  detiene(d);
  EXPECT_GE(d.obtiene_tiempo(), primera + 3);
  // Elapsed time is ticks times the period: 6 ticks at 1000 Hz would be 0.006 s. The product is
  // formed in double and rounded once, and EXPECT_FLOAT_EQ tolerates a few units in the last
  // place.
  EXPECT_FLOAT_EQ(d.obtiene_tiempo_f(), static_cast<float>(d.obtiene_tiempo() * 0.001));
}

// acaba ends the loop but leaves the std::thread joinable. Assigning a new thread over a joinable
// one calls std::terminate, so the second inicia has to join the old one first, and it announces
// this on standard output.
TEST(EstadosDeEjecucion, IniciarConUnHiloSinUnirLoUneYAvisa) {
  Dispositivo d(1000, 1);
  ASSERT_EQ(d.inicia(), 0);
  int error = -1;
  d.acaba(error);  // stopped but never joined
  ASSERT_EQ(error, 0);
  CaptureStdout();
  EXPECT_EQ(d.inicia(), 0);
  EXPECT_EQ(GetCapturedStdout(), "\tAVISO: El hilo era joinable");
  EXPECT_TRUE(d.obtiene_ejecucion());
  detiene(d);
}

namespace {

// Notes the timer slack its thread runs with, then runs as a plain device.
struct Holgura : Dispositivo {
  Holgura() : Dispositivo(1000, 1) {}
  void rutina() override {
    // Must come before the base routine, which does not return until the device is stopped. The
    // slack is read on the device's own thread because the kernel keeps it per thread.
    holgura.store(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
    Dispositivo::rutina();
  }
  // Written by the device thread and polled by the test, hence atomic; -1 means not recorded yet.
  std::atomic<long> holgura{-1};
};

}  // namespace

// The slack is the device thread's own: the thread that starts it keeps its own.
TEST(EstadosDeEjecucion, ElHiloCorreConLaHolguraMinimaYSoloEl) {
  // Taken before the start so that the final comparison shows whether starting a device altered
  // the calling thread. The value is in nanoseconds, and 1 is the smallest that can be set.
  const long del_llamante = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  Holgura d;
  ASSERT_EQ(d.inicia(), 0);
  ASSERT_TRUE(espera([&] { return d.holgura.load() != -1; }));
  detiene(d);
  EXPECT_EQ(d.holgura.load(), 1);
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), del_llamante);
}

// Concurrent stop requests: exactly one wins and its join returns.
TEST(Carreras, AcabaConcurrenteTieneUnSoloGanador) {
  for (int ronda = 0; ronda < 200; ++ronda) {
    Dispositivo d(2000, 1);
    ASSERT_EQ(d.inicia(), 0);
    std::atomic<int> ganadores{0};
    std::atomic<bool> salida{false};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 4; ++i) {
      hilos.emplace_back([&] {
        // Spinning on the flag, instead of starting to work as soon as it is created, makes the
        // four threads call acaba almost together.
        while (!salida.load()) {
        }
        int error = -1;
        std::thread& h = d.acaba(error);
        // Only the winner may join. Two threads joining the same std::thread would be a data race,
        // so the error code also decides who owns the join.
        if (error == 0) {
          ganadores.fetch_add(1);
          h.join();
        }
      });
    }
    salida.store(true);
    for (std::thread& h : hilos) h.join();
    EXPECT_EQ(ganadores.load(), 1);
    EXPECT_FALSE(d.obtiene_ejecucion());
  }
}

// A pause racing a stop never leaves the thread at a closed gate.
TEST(Carreras, PausaContraAcabaNuncaDejaElHiloEnLaPuerta) {
  // Either order is legal. If the pause lands first, the stop has to open the gate it closed; if
  // the stop lands first, the pause has to be refused. Both must end with the thread joined and no
  // pause left.
  for (int ronda = 0; ronda < 200; ++ronda) {
    Dispositivo d(2000, 1);
    ASSERT_EQ(d.inicia(), 0);
    std::atomic<bool> salida{false};
    std::thread pausador([&] {
      while (!salida.load()) {
      }
      d.pausa(true);
    });
    int error = -1;
    salida.store(true);
    std::thread& h = d.acaba(error);
    // Joined before the ASSERT below, because a failed ASSERT returns at once and destroying a
    // joinable std::thread terminates the program.
    pausador.join();
    ASSERT_EQ(error, 0);
    h.join();
    EXPECT_FALSE(d.obtiene_ejecucion());
    EXPECT_FALSE(d.obtiene_pausa());
  }
}

// ------------------------------------------------------------------ reports

TEST(Informes, DispositivoSinFrecuencia) {
  Dispositivo d(0, -5);
  CaptureStdout();
  d.propiedades();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = -5 | Freq muestreo: 0 Hz | Periodo: 0 seg."
            "\n Tiempo ejecución: 0 seg. \nEjecutable: NO | Ejecución: NO | Pausa: NO | Alarma: NO\n");
}

TEST(Informes, DispositivoConAlarmaYTicks) {
  Dispositivo d(30, 3);
  d.activa_alarma();
  // Each manual call counts one tick, so the report shows 4 / 30 = 0.133333 s.
  for (int i = 0; i < 4; ++i) d.actualiza();  // not running: no sleep
  CaptureStdout();
  d.propiedades_base();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 3 | Freq muestreo: 30 Hz | Periodo: 0.0333333 seg."
            "\n Tiempo ejecución: 0.133333 seg. \nEjecutable: SI | Ejecución: NO | Pausa: NO | Alarma: SI\n");
}

// ------------------------------------------------------------- ports, links

namespace {

// A device with a float output and a float input on port 1.
struct Fuente : Conectable {
  // Creates no port: each test declares its own with nuevo_puerto, and a device left without any
  // serves as the case where no port exists.
  explicit Fuente(int id = 1) : Conectable(100, id) {}
  float salida_f = 0.0f;
  float entrada_f = 0.0f;
  // Ports work on raw bytes, so they hold a pointer into this object and it must stay in place
  // while they are used. Note the direction in the tests: sal() is passed as the port's entrada
  // argument, since what the device puts out is what goes into the connector.
  unsigned char* sal() { return reinterpret_cast<unsigned char*>(&salida_f); }
  unsigned char* ent() { return reinterpret_cast<unsigned char*>(&entrada_f); }
};

}  // namespace

// The rows share one device, so their order matters: port 1 from the first row is what makes the
// later row with port 1 a duplicate, code 2. Code 1 covers port 0, type 0, no buffer at all, and a
// buffer and its length that disagree, such as a null pointer with length 4.
TEST(Puertos, CodigosDeNuevoPuerto) {
  Fuente f;
  unsigned char* a = f.sal();
  unsigned char* b = f.ent();
  struct Caso {
    unsigned puerto;
    int esid;
    unsigned char* entrada;
    unsigned char* salida;
    unsigned lentrada, lsalida;
    int codigo;
  } casos[] = {
      {1, 2, a, nullptr, 4, 0, 0},        {0, 2, a, nullptr, 4, 0, 1},  {2, 0, a, nullptr, 4, 0, 1},
      {2, 2, nullptr, nullptr, 4, 0, 1},  {2, 2, a, b, 0, 0, 1},        {2, 2, nullptr, b, 4, 4, 1},
      {2, 2, a, nullptr, 4, 4, 1},        {1, -2, nullptr, b, 0, 4, 2}, {2, -2, nullptr, b, 0, 4, 0},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(f.nuevo_puerto(c.puerto, c.esid, c.entrada, c.salida, c.lentrada, c.lsalida), c.codigo)
        << "port " << c.puerto << " esid " << c.esid;
  // Only the two accepted rows may appear, which shows that a refused call leaves no partial port
  // behind.
  CaptureStdout();
  f.propiedades();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DEL CONECTABLE:\nPuerto\tesid\tAsignado\tlentrada\tlsalida\tsal\tSolo lectura\n"
            "1\t2\t\tNO\t\t4\t0\t0\tNO\n"
            "2\t-2\t\tNO\t\t0\t4\t0\tNO\n");
}

TEST(Puertos, CodigosDeConectarYDelConector) {
  Fuente a(1), b(2), c(3), d(4), sin_puertos(5);
  a.nuevo_puerto(1, 2, a.sal(), nullptr, 4, 0);
  b.nuevo_puerto(1, -2, nullptr, b.ent(), 0, 4);
  c.nuevo_puerto(1, -2, c.sal(), c.ent(), 4, 4);  // lengths not crossed with a's
  c.nuevo_puerto(2, 2, c.sal(), c.ent(), 4, 4);
  c.nuevo_puerto(3, 3, nullptr, c.ent(), 0, 4);  // crossed lengths, type does not sum to 0
  d.nuevo_puerto(1, -2, nullptr, d.ent(), 0, 4);
  Conector con(9), otro(10);
  // The rows run in order against the same connectors, and each depends on the attachments before
  // it. Code 2 is a bad argument or unknown port and 3 a port already attached. When the connector
  // itself refuses, conectar returns the connector's code plus 3: unmatched lengths give 4 and so
  // 7, types that do not cancel 5 and so 8, no free end 3 and so 6.
  struct Caso {
    Conectable* dispositivo;
    Conector* conector;
    unsigned puerto;
    int codigo;
    const char* error;
  } casos[] = {
      {&a, nullptr, 1, 2, ""},
      {&a, &con, 0, 2, ""},
      {&sin_puertos, &con, 1, 2, ""},
      {&a, &con, 7, 2, ""},
      {&a, &con, 1, 0, ""},
      {&a, &otro, 1, 3, ""},  // already attached: the connector is not asked
      {&a, &con, 1, 3, ""},
      {&c, &con, 1, 7, "ERROR: Al registrar conector. Codigo de error = 4\n"},
      {&c, &con, 1, 3, ""},  // a refused attachment still marks the port
      {&c, &con, 3, 8, "ERROR: Al registrar conector. Codigo de error = 5\n"},
      {&b, &con, 1, 0, ""},
      {&d, &con, 1, 6, "ERROR: Al registrar conector. Codigo de error = 3\n"},  // third end
  };
  for (const Caso& k : casos) {
    // Captured row by row, so a message is tied to the call that printed it and a silent refusal
    // is checked as silent.
    CaptureStderr();
    EXPECT_EQ(k.dispositivo->conectar(k.conector, k.puerto), k.codigo)
        << "device " << k.dispositivo->obtiene_id() << " port " << k.puerto;
    EXPECT_EQ(GetCapturedStderr(), k.error);
  }
  // The refused port exchanges nothing: the connector does not count it as an end.
  c.actualiza();
  EXPECT_EQ(c.obtiene_err_reciente(), -1);
  // Port 2 was declared but never passed to conectar, whereas port 1 was marked by its refused
  // attempt and therefore accepts the change.
  EXPECT_EQ(c.modificar_solo_lectura(2, true), -1);  // exists but not attached
  EXPECT_EQ(c.modificar_solo_lectura(1, true), 0);
}

TEST(Puertos, ConectarRechazaUnDispositivoEnMarcha) {
  Fuente a;
  a.nuevo_puerto(1, 2, a.sal(), nullptr, 4, 0);
  Conector con(9);
  ASSERT_EQ(a.inicia(), 0);
  // These arguments would give 2 on a stopped device, so getting 1 shows that the running check
  // comes first.
  EXPECT_EQ(a.conectar(nullptr, 0), 1);
  detiene(a);
}

TEST(Conector, RegistroDirectoCodigos) {
  Fuente a(1), b(2);
  unsigned char cuatro[4];
  Conector con(9);
  // Two ends fit when their types sum to 0 and the input length of one equals the output length of
  // the other: a registers 2 with (4, 0), so b needs -2 with (0, 4). The second row for a meets
  // both conditions and is still refused, because one device cannot take both ends.
  struct Caso {
    Conectable* d;
    int esid;
    unsigned char* entrada;
    unsigned char* salida;
    unsigned le, ls;
    int codigo;
  } casos[] = {
      {nullptr, 2, cuatro, nullptr, 4, 0, 1}, {&a, 0, cuatro, nullptr, 4, 0, 1},
      {&a, 2, cuatro, nullptr, 0, 0, 1},      {&a, 2, nullptr, nullptr, 4, 0, 1},
      {&a, 2, cuatro, nullptr, 4, 0, 0},      {&a, -2, nullptr, cuatro, 0, 4, 3},  // same device again
      {&b, -2, cuatro, cuatro, 4, 4, 4},     {&b, 3, nullptr, cuatro, 0, 4, 5},
      {&b, -2, nullptr, cuatro, 0, 4, 0},     {&b, -2, nullptr, cuatro, 0, 4, 3},  // both places taken
  };
  for (const Caso& c : casos)
    EXPECT_EQ(con.registrar(c.d, c.esid, c.entrada, c.salida, c.le, c.ls), c.codigo) << "esid " << c.esid;
  int esid = 0;
  unsigned le = 0, ls = 0;
  // With both ends taken there is no complement to describe, code 2; an empty connector has
  // nothing to derive it from, code 1.
  EXPECT_EQ(con.datos_complementario(&esid, &le, &ls), 2);
  Conector vacio(10);
  EXPECT_EQ(vacio.datos_complementario(&esid, &le, &ls), 1);
  Conector medio(11);
  ASSERT_EQ(medio.registrar(&a, 3, cuatro, cuatro, 4, 4 * 4), 0);
  // With one end registered the call describes the partner that would fit: type 3 becomes -3, and
  // the lengths 4 and 16 come back swapped as 16 and 4.
  EXPECT_EQ(medio.datos_complementario(&esid, &le, &ls), 0);
  EXPECT_EQ(esid, -3);
  EXPECT_EQ(le, 16u);
  EXPECT_EQ(ls, 4u);
}

TEST(Conector, RegistroRechazaUnDispositivoEnMarcha) {
  Fuente a;
  unsigned char cuatro[4];
  Conector con(9);
  ASSERT_EQ(a.inicia(), 0);
  EXPECT_EQ(con.registrar(&a, 2, cuatro, nullptr, 4, 0), 2);
  detiene(a);
}

namespace {

// A writer and a reader of one float, linked by a connector; stepped by hand.
struct Enlace : testing::Test {
  Fuente escritor{1}, lector{2};
  Conector con{9};
  // A failed ASSERT here keeps the test body from running on a half-built link. The writer is
  // attached first, so it is end 1 in the connector's report.
  void SetUp() override {
    escritor.nuevo_puerto(1, 2, escritor.sal(), nullptr, 4, 0);
    lector.nuevo_puerto(1, -2, nullptr, lector.ent(), 0, 4);
    ASSERT_EQ(escritor.conectar(&con, 1), 0);
    ASSERT_EQ(lector.conectar(&con, 1), 0);
  }
  // The exchange happens inside actualiza, so the value must be set before it. The result is 1
  // when the connector took the value and 0 when nothing was transferred.
  int escribe(float v) {
    escritor.salida_f = v;
    escritor.actualiza();
    return escritor.obtiene_err_reciente();
  }
  // Returns 2 when a new value was copied into entrada_f and 0 when there was none, in which case
  // the float keeps its earlier content.
  int lee() {
    lector.actualiza();
    return lector.obtiene_err_reciente();
  }
};

}  // namespace

// The connector holds one value until it is read. Of 1.5, 2.5 and 3.5 written in a row only the
// first is kept, and reading it frees the place for 4.5.
TEST_F(Enlace, UnLectorLentoRecibeElPrimerValorTrasSuUltimaLectura) {
  EXPECT_EQ(lee(), 0);  // nothing before the first write
  EXPECT_EQ(lector.entrada_f, 0.0f);
  EXPECT_EQ(escribe(1.5f), 1);
  EXPECT_EQ(escribe(2.5f), 0);  // mailbox full: dropped
  EXPECT_EQ(escribe(3.5f), 0);
  EXPECT_EQ(lee(), 2);
  EXPECT_EQ(lector.entrada_f, 1.5f);
  EXPECT_EQ(lee(), 0);  // a faster reader gets nothing new in between
  EXPECT_EQ(lector.entrada_f, 1.5f);
  EXPECT_EQ(escribe(4.5f), 1);
  EXPECT_EQ(lee(), 2);
  EXPECT_EQ(lector.entrada_f, 4.5f);
}

// The 1.0 offered while the port is read-only is not stored for later: once the flag is cleared,
// the reader receives 2.0 first.
TEST_F(Enlace, UnPuertoDeSoloLecturaNoEscribePeroLee) {
  ASSERT_EQ(escritor.modificar_solo_lectura(1, true), 0);
  EXPECT_EQ(escribe(1.0f), 0);
  EXPECT_EQ(lee(), 0);
  ASSERT_EQ(escritor.modificar_solo_lectura(1, false), 0);
  EXPECT_EQ(escribe(2.0f), 1);
  EXPECT_EQ(lee(), 2);
  EXPECT_EQ(lector.entrada_f, 2.0f);
}

// Of the three writes, 2.0 is dropped because 1.0 has not been read yet, leaving 2 effective
// writes and 8 bytes. The last one is still waiting, hence ESCRITO. The five accesses are three
// writes, one read and the refused call from the foreign device.
TEST_F(Enlace, InformeDelConector) {
  escribe(1.0f);
  escribe(2.0f);
  lee();
  escribe(3.0f);
  Fuente ajeno(7);
  con.entradasalida(&ajeno, false);  // refused, but counted
  CaptureStdout();
  con.propiedades();
  EXPECT_EQ(GetCapturedStdout(),
            "\n\n-------- PROPIEDADES DEL CONECTOR -----------------------------------\n\n"
            "\t\tDispositivo en extremo 1\t\tDispositivo en extremo 2\n"
            "\nID:\t\t\t\t1\t\t\t2"
            "\nESID:\t\t\t\t2\t\t\t-2"
            "\nLentrada:\t\t\t4\t\t\t0"
            "\nLsalida:\t\t\t0\t\t\t4"
            "\nNº escrituras efectivas:\t2\t\t\t0"
            "\nBytes totales:\t\t\t8\t\t\t0"
            "\nFlag escrito/leído:\t\tESCRITO\t\t\tLEIDO"
            "\nConteo global de accesos:5\n\n"
            "---------------------------------------------------------------------\n\n\n");
  CaptureStdout();
  con.propiedades_base();
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the report open.
  EXPECT_EQ(GetCapturedStdout().rfind("\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 9 |", 0), 0u);
}

// -------------------------------------------------------- history, models

namespace {

struct Historia : Dinamico<float> {
  Historia() : Dinamico<float>(100, 4) {}
  using Dinamico<float>::colas;
  using Dinamico<float>::valores;
};

// A history as the derived classes read it, newest first.
std::vector<float> contenido(const Cola_historia<float>& cola) {
  std::vector<float> valores;
  for (std::size_t k = 0; k < cola.size(); ++k) valores.push_back(cola[k]);
  return valores;
}

// Gives access to the two halves of a step: the front of each queue is the present state, and
// valores holds the next one until a shift makes it current.
struct Modelo : Continuo<float> {
  Modelo(unsigned f, const Matriz& A, const std::vector<float>& b) : Continuo<float>(f, 5) { configura(A, b); }
  using Continuo<float>::colas;
  using Continuo<float>::valores;
  float x(unsigned i) const { return colas[i].front(); }
  // x0 needs one value for each state. The shift is a full actualiza, so it also counts a tick of
  // the device's time.
  void fija(std::vector<float> x0) {
    valores = x0;
    actualiza();  // the shift makes it the state
  }
};

// One step of the method in double, each slope rounded to float as the model keeps it:
// a step carried in float instead drifts by an ulp from this.
std::vector<float> rk4_en_doble(const Continuo<float>::Matriz& A, const std::vector<float>& b,
                                const std::vector<float>& x, float h) {
  const std::size_t n = b.size();
  // Evaluates A (x + paso k) + b. The sum is kept in double and rounded to float only when stored,
  // since the tests compare the outcome bit for bit.
  auto pendiente = [&](const std::vector<float>& k, float paso) {
    std::vector<float> r(n);
    for (std::size_t i = 0; i < n; ++i) {
      double suma = 0.0;
      for (std::size_t j = 0; j < n; ++j) suma += double(A[i][j]) * (double(paso) * k[j] + x[j]);
      r[i] = static_cast<float>(suma + b[i]);
    }
    return r;
  };
  // A zero slope and a zero step leave x unchanged, so the same lambda yields the slope at the
  // start of the step.
  const std::vector<float> k1 = pendiente(std::vector<float>(n, 0.0f), 0.0f);
  const std::vector<float> k2 = pendiente(k1, h * 0.5f);
  const std::vector<float> k3 = pendiente(k2, h * 0.5f);
  const std::vector<float> k4 = pendiente(k3, h);
  std::vector<float> siguiente(n);
  // Weights 1, 2, 2, 1 over 6. The order of the operations is part of the check, as a different
  // grouping could round to another float.
  for (std::size_t i = 0; i < n; ++i)
    siguiente[i] = static_cast<float>(((2.0 * k2[i] + k1[i]) + 2.0 * k3[i] + k4[i]) * (double(h) / 6.0) + x[i]);
  return siguiente;
}

}  // namespace

TEST(Historia, DesplazamientoConfiguracionEInforme) {
  Historia h;
  CaptureStdout();
  h.propiedades();
  EXPECT_EQ(GetCapturedStdout(), "\nPROPIEDADES DINAMICO:\n Longitud vector de colas : 0\n");
  h.configura({3, 1, 0});
  h.configura({});  // ignored
  ASSERT_EQ(h.colas.size(), 3u);
  // After four shifts the queue of length 3 has lost the 1 and reads 4, 3, 2, the queue of length
  // 1 keeps only the latest value, and the queue of length 0 accepts the shifts and stays empty.
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) {
    h.valores = {v, v * 10, v * 100};
    EXPECT_EQ(h.actualiza(), 0);
  }
  EXPECT_EQ(contenido(h.colas[0]), (std::vector<float>{4, 3, 2}));
  EXPECT_EQ(contenido(h.colas[1]), (std::vector<float>{40}));
  EXPECT_TRUE(h.colas[2].empty());
  // Two values are left for three queues. The call has to refuse as a whole, and not shift the two
  // that could be matched.
  h.valores.pop_back();
  EXPECT_EQ(h.actualiza(), 1);  // mismatch: nothing shifted
  EXPECT_EQ(contenido(h.colas[0]), (std::vector<float>{4, 3, 2}));
  CaptureStdout();
  h.propiedades();
  EXPECT_EQ(GetCapturedStdout(),
            "\nPROPIEDADES DINAMICO:\n Longitud vector de colas : 3\nLongitud de cada cola: {3, 1, 0}\n");
  // A new configuration empties every queue it keeps, of the same length or not;
  // the values that stay keep what they hold.
  h.configura({3, 2});
  EXPECT_EQ(contenido(h.colas[0]), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(contenido(h.colas[1]), (std::vector<float>{0, 0}));
  // The pop above left 4 and 40, and the new configuration also has two variables, so both survive
  // although their queues were zeroed.
  EXPECT_EQ(h.valores, (std::vector<float>{4, 40}));
}

// Many more shifts than any length, so the newest entry wraps round its storage
// again and again; that storage is the one configura sized, never another.
TEST(Historia, MuchasVueltasEnElMismoAlmacen) {
  Historia h;
  const std::vector<unsigned> longitudes = {3, 2, 1};
  h.configura(longitudes);
  // Collects the address of every stored entry. Entry 0 moves through the storage as values are
  // shifted in, so the addresses are sorted to compare the set of places and not their rotation.
  auto almacen = [&] {
    std::vector<const float*> direcciones;
    for (const Cola_historia<float>& cola : h.colas)
      for (std::size_t k = 0; k < cola.size(); ++k) direcciones.push_back(&cola[k]);
    std::sort(direcciones.begin(), direcciones.end());
    return direcciones;
  };
  const std::vector<const float*> configurado = almacen();
  // Variable i is written (i + 1) * v in shift v; entry k holds shift v - k, or the initial 0.
  for (int v = 1; v <= 1000; ++v) {
    h.valores = {float(v), float(2 * v), float(3 * v)};
    h.actualiza();
    for (std::size_t i = 0; i < longitudes.size(); ++i) {
      std::vector<float> esperado;
      // For i = 1 and v = 2 the queue of length 2 must read 4, 2; for i = 0 at the same shift the
      // third entry is still the initial 0.
      for (int k = 0; k < int(longitudes[i]); ++k) esperado.push_back(v > k ? float((i + 1) * (v - k)) : 0.0f);
      ASSERT_EQ(contenido(h.colas[i]), esperado) << "queue " << i << " after shift " << v;
      ASSERT_EQ(h.colas[i].front(), esperado[0]);
    }
  }
  EXPECT_EQ(almacen(), configurado);
}

TEST(Modelo, PorDefectoYConfiguracionesRechazadas) {
  Modelo m(500, {}, {});
  // With n = 0 nothing steps: the current value keeps what it holds.
  m.valores[0] = 5.0f;
  m.rk4();
  EXPECT_EQ(m.valores[0], 5.0f);
  // The plain configura restores the one-state default, whose state stays at 0.
  m.configura();
  m.rk4();
  EXPECT_EQ(m.valores[0], 0.0f);
  m.actualiza();
  EXPECT_EQ(m.x(0), 0.0f);
  const Continuo<float>::Matriz A = {{0, 1}, {-4, 0}};
  // A valid system goes in first, so that the two malformed calls after it have something to
  // damage; the dimensions reported below must still be 2 x 2.
  m.configura(A, {0, 1});
  m.configura({{1, 2}, {3, 4}, {5, 6}}, {7, 8});  // 3 rows for 2 states: ignored
  m.configura({{1, 2}, {3}}, {7, 8});             // short row: ignored
  ASSERT_EQ(m.colas.size(), 2u);
  const std::string continuo =
      "\nPROPIEDADES CONTINUO:\n Dimensiones matriz asociada : 2 x 2\n"
      "Dimensiones vector términos independientes : 2\n";
  CaptureStdout();
  m.propiedades();
  EXPECT_EQ(GetCapturedStdout(), continuo);
  // The base classes' report: every section down to the device's, nearest first.
  CaptureStdout();
  // The 0.002 s shown comes from the single actualiza above at 500 Hz: rk4 and configura do not
  // count as ticks.
  m.propiedades_base();
  EXPECT_EQ(GetCapturedStdout(),
            continuo + "\nPROPIEDADES DINAMICO:\n Longitud vector de colas : 2\nLongitud de cada cola: {1, 1}\n"
                       "\nPROPIEDADES DEL CONECTABLE:\nPuerto\tesid\tAsignado\tlentrada\tlsalida\tsal\tSolo lectura\n"
                       "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 5 | Freq muestreo: 500 Hz | "
                       "Periodo: 0.002 seg."
                       "\n Tiempo ejecución: 0.002 seg. \nEjecutable: SI | Ejecución: NO | Pausa: NO | Alarma: NO\n");
}

// For x' = a x one step multiplies the state by the Taylor series of exp(z) up to the fourth
// power, with z = a h. Here z = -0.02 and the factor is about 0.9801987.
TEST(Modelo, PasoExponencial) {
  const float a = -10.0f;
  Modelo m(500, {{a}}, {0.0f});
  m.fija({1.0f});
  m.rk4();
  // Starts from 0.002f, not 0.002, because the model's period is a float and the reference must
  // use the same step.
  const double z = static_cast<double>(a) * static_cast<double>(0.002f);
  const double esperado = 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24;
  EXPECT_NEAR(m.valores[0], esperado, 1e-7);  // one float rounding of a value near 1
  m.rk4();                                    // no shift: same result again
  EXPECT_NEAR(m.valores[0], esperado, 1e-7);
  EXPECT_EQ(m.x(0), 1.0f);
}

TEST(Modelo, PasoAcopladoDeDosEstados) {
  // x' = v, v' = -4 x + 1 from (1, 0) with h = 0.1, slopes worked out by hand:
  // k1 = (0, -3), k2 = (-0.15, -3), k3 = (-0.15, -2.97), k4 = (-0.297, -2.94)
  Modelo m(10, {{0, 1}, {-4, 0}}, {0, 1});
  m.fija({1.0f, 0.0f});
  m.rk4();
  // From the slopes above: 1 + 0.1 / 6 * (0 - 0.3 - 0.3 - 0.297) = 0.98505, and for v 0.1 / 6 *
  // (-3 - 6 - 5.94 - 2.94) = -0.298.
  EXPECT_NEAR(m.valores[0], 0.98505, 1e-6);
  EXPECT_NEAR(m.valores[1], -0.298, 1e-6);
  EXPECT_EQ(m.valores, rk4_en_doble({{0, 1}, {-4, 0}}, {0, 1}, {1, 0}, 0.1f));
}

// With A = 0 the four slopes all equal 3, so the weighted sum is 18 and the step adds 18 h / 6 = 3
// h, that is 0.006 from the initial 0.
TEST(Modelo, TerminoConstanteSumaCPorH) {
  Modelo m(500, {{0.0f}}, {3.0f});
  m.rk4();
  EXPECT_FLOAT_EQ(m.valores[0], 3.0f * 0.002f);
  EXPECT_EQ(m.valores, rk4_en_doble({{0.0f}}, {3.0f}, {0.0f}, 0.002f));
}
