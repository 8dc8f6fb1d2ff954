#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "apoyo/hilos.h"
#include "control/controlador.h"
#include "control/watchdog.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// A controller whose thread can be held before its set-up or inside its period,
// so that a forced stop can be made to fall exactly there.
class Control_prueba : public Controlador<float> {
 public:
  Control_prueba(unsigned muestreo, Watchdog<float>* supervisor) : Controlador<float>(muestreo, 1101, supervisor) {}
  void rutina() override {
    en_espera.fetch_add(1);
    antes_de_preparar.pasar();
    prepara_ejecucion();
    while (obtiene_ejecucion()) Control_prueba::actualiza();
  }
  int actualiza() override {
    en_espera.fetch_add(1);
    en_periodo.pasar();
    return Controlador<float>::actualiza();
  }
  bool hilo_propio() const { return hilo.joinable(); }

  Pausador antes_de_preparar, en_periodo;
  std::atomic<int> en_espera{0};  // times the thread reached one of the two gates
};

class Watchdog_visible : public Watchdog<float> {
 public:
  using Watchdog<float>::Watchdog;
  plantilla_controlador entrada(unsigned i = 0) {
    std::lock_guard<std::mutex> bloqueo(mtx_controladores);
    return controladores.at(i);
  }
  std::size_t num_entradas() {
    std::lock_guard<std::mutex> bloqueo(mtx_controladores);
    return controladores.size();
  }
  // Only while no watchdog thread runs: the caller is the watchdog's thread then.
  std::size_t num_detenciones() const { return detenciones.size(); }
  void pasadas(unsigned n) {
    for (unsigned i = 0; i < n; ++i) actualiza();
  }
};

// Passes driven on the test thread until the entry's status is at least status.
bool pasa_hasta(Watchdog_visible& perro, int status) {
  return espera([&] {
    perro.pasadas(1);
    return perro.entrada().status >= status;
  });
}

std::string mensaje_sin_estado() {
  return std::string("\n Se ha interceptado una excepción con std::future. Mensaje: ") +
         std::future_error(std::future_errc::no_state).what() + "\n";
}

}  // namespace

TEST(ControlWatchdog, Registro) {
  Watchdog_visible perro(20, 5101);
  Control_prueba control(50, nullptr);
  EXPECT_EQ(perro.registrar(nullptr, 20, true), -1);
  EXPECT_EQ(perro.num_entradas(), 0u);
  EXPECT_EQ(perro.registrar(&control, 0, false), -2);
  EXPECT_EQ(perro.registrar(&control, 20, true), 0);
  const Watchdog<float>::plantilla_controlador e = perro.entrada(0);
  EXPECT_EQ(e.id, 1101);
  EXPECT_EQ(e.fmuestreo, 50u);
  EXPECT_EQ(e.max_conteo, 1u);
  EXPECT_FALSE(e.reservado);
  EXPECT_EQ(perro.entrada(1).max_conteo, 20u);
  perro.pasadas(1);
  EXPECT_FALSE(perro.entrada(0).alarma);
  perro.pasadas(1);  // the maximum 1 times out at the second pass
  EXPECT_TRUE(perro.entrada(0).alarma);
  EXPECT_FALSE(perro.entrada(1).alarma);
  EXPECT_TRUE(control.obtiene_ejecutable()) << "stopping off";
}

// A controller that never ran, or was left stopped from the console: timed out
// after max + 1 silent passes, made unstartable at once, nothing taken over.
TEST(ControlWatchdog, SinLatidoNiHiloQuedaDetenido) {
  for (bool parado_por_consola : {false, true}) {
    Watchdog_visible perro(20, 5101);
    Control_prueba control(1000, &perro);
    perro.registrar(&control, 20, true);
    if (parado_por_consola) {
      ASSERT_EQ(control.inicia(), 0);
      detiene(control);
    }
    control.actualiza();  // one heartbeat, driven here
    perro.pasadas(20);
    EXPECT_EQ(perro.entrada().conteo, 20u);
    EXPECT_FALSE(perro.obtiene_alarma());
    perro.pasadas(1);
    const Watchdog<float>::plantilla_controlador e = perro.entrada();
    EXPECT_TRUE(perro.obtiene_alarma());
    EXPECT_TRUE(e.alarma);
    EXPECT_EQ(e.conteo, 21u);
    EXPECT_EQ(e.err, -1);
    EXPECT_EQ(e.status, 2);
    EXPECT_EQ(perro.num_detenciones(), 0u);
    EXPECT_FALSE(control.obtiene_ejecutable());
    EXPECT_EQ(control.inicia(), -1);
    perro.pasadas(3);
    control.actualiza();  // a late heartbeat resets nothing
    EXPECT_EQ(perro.entrada().conteo, 21u);
  }
}

// Heartbeats keep the count down; once they stop, the entry times out, and with
// stopping off it only raises the alarms and freezes its count.
TEST(ControlWatchdog, ControladorQueCallaConDetencionYSinElla) {
  for (bool detener : {true, false}) {
    Watchdog_visible perro(20, 5101);
    Control_prueba control(1000, &perro);
    perro.registrar(&control, 3, detener);
    for (int i = 0; i < 10; ++i) {
      perro.pasadas(3);
      control.actualiza();
    }
    EXPECT_FALSE(perro.entrada().alarma);
    EXPECT_EQ(perro.entrada().conteo, 0u);
    perro.pasadas(4);
    const Watchdog<float>::plantilla_controlador e = perro.entrada();
    EXPECT_TRUE(e.alarma);
    EXPECT_TRUE(perro.obtiene_alarma());
    EXPECT_EQ(e.conteo, 4u);
    EXPECT_EQ(e.status, detener ? 2 : 0);
    EXPECT_EQ(control.obtiene_ejecutable(), !detener);
    perro.pasadas(2);
    EXPECT_EQ(perro.entrada().conteo, 4u);
  }
}

// A running controller paused for longer than its maximum: the forced stop opens
// its gate, the watchdog takes its thread over and joins it once it has ended.
TEST(ControlWatchdog, PausadoDemasiadoSeDetieneYSeUne) {
  Watchdog_visible perro(20, 5101);
  Control_prueba control(200, &perro);
  perro.registrar(&control, 20, true);
  ASSERT_EQ(control.inicia(), 0);
  ASSERT_TRUE(espera([&] { return control.obtiene_tiempo() >= 2; }));
  perro.pasadas(5);
  EXPECT_FALSE(perro.entrada().alarma);
  ASSERT_EQ(control.pausa(true), 0);
  ASSERT_TRUE(pasa_hasta(perro, 1));
  EXPECT_TRUE(perro.entrada().alarma);
  EXPECT_EQ(perro.entrada().err, 0);
  EXPECT_FALSE(control.obtiene_pausa());
  ASSERT_TRUE(pasa_hasta(perro, 2));
  EXPECT_FALSE(control.hilo_propio());
  EXPECT_FALSE(control.obtiene_ejecucion());
  EXPECT_FALSE(control.obtiene_ejecutable());
  EXPECT_EQ(control.inicia(), -1);
  EXPECT_EQ(perro.num_detenciones(), 1u) << "records stay until the watchdog's thread ends";
  perro.rutina();  // the end of a watchdog run: the records go
  EXPECT_EQ(perro.num_detenciones(), 0u);
}

// A forced stop between a start and the new thread's set-up takes the previous
// run's future: empty before any run (reported, then joined), ready otherwise.
TEST(ControlWatchdog, DetencionAntesDePrepararElHilo) {
  for (bool con_ejecucion_anterior : {false, true}) {
    Watchdog_visible perro(20, 5101);
    Control_prueba control(1000, nullptr);
    perro.registrar(&control, 1, true);
    if (con_ejecucion_anterior) {
      ASSERT_EQ(control.inicia(), 0);
      detiene(control);
    }
    const int antes = control.en_espera.load();
    control.antes_de_preparar.cerrar();
    ASSERT_EQ(control.inicia(), 0);
    ASSERT_TRUE(espera([&] { return control.en_espera.load() > antes; }));
    perro.pasadas(1);
    // Lets the new thread go on once its stop has been taken over. The watchdog
    // joins in the same pass, so its join waits for this, and the status can be
    // read meanwhile only because no lock is held while joining.
    std::thread abridor([&] {
      espera([&] { return perro.entrada().status == 1; });
      control.antes_de_preparar.abrir();
    });
    CaptureStderr();
    perro.pasadas(1);
    abridor.join();
    EXPECT_EQ(GetCapturedStderr(), con_ejecucion_anterior ? "" : mensaje_sin_estado());
    EXPECT_EQ(perro.entrada().status, 2);
    EXPECT_FALSE(control.obtiene_ejecutable());
  }
}

// The completion value is stored only as the controller's thread exits: held in
// its period after a forced stop, the thread leaves its future not ready.
TEST(ControlWatchdog, ElFuturoSeCumpleAlAcabarElHilo) {
  Control_prueba control(50, nullptr);
  control.en_periodo.cerrar();
  ASSERT_EQ(control.inicia(), 0);
  ASSERT_TRUE(espera([&] { return control.en_espera.load() >= 2; }));  // held in its first period
  int error = -1;
  std::thread hilo;
  std::future<unsigned long> futuro;
  control.acaba_forzado(error, hilo, futuro);
  ASSERT_EQ(error, 0);
  ASSERT_TRUE(futuro.valid());
  EXPECT_EQ(futuro.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  control.en_periodo.abrir();
  hilo.join();
  EXPECT_EQ(futuro.get(), valor_finalizacion);
}

// Stopping the watchdog while it is still stopping a blocked controller ends only
// after that controller's thread has been joined.
TEST(ControlWatchdog, ParadaDelWatchdogUneLoQueEstabaDeteniendo) {
  Watchdog_visible perro(200, 5101);
  Control_prueba control(50, &perro);
  perro.registrar(&control, 2, true);
  control.en_periodo.cerrar();
  ASSERT_EQ(control.inicia(), 0);
  ASSERT_TRUE(espera([&] { return control.en_espera.load() >= 2; }));  // held in its first period
  ASSERT_EQ(perro.inicia(), 0);
  ASSERT_TRUE(espera([&] { return perro.entrada().status == 1; }));
  int error = -1;
  std::thread& hilo = perro.acaba(error);
  ASSERT_EQ(error, 0);
  control.en_periodo.abrir();
  hilo.join();
  EXPECT_EQ(perro.entrada().status, 2);
  EXPECT_EQ(perro.entrada().err, 0);
  EXPECT_EQ(perro.num_detenciones(), 0u);
  EXPECT_FALSE(control.obtiene_ejecucion());
}

// The screen, from a copy of the entries: one row per controller.
TEST(ControlWatchdog, Pantalla) {
  const std::string cabecera =
      "\n\n-------- PROPIEDADES DEL WATCHDOG -----------------------------------\n\n"
      "Controlador\tid\tDetener\tfmuestreo\tconteo\tmax.conteo\talarma\terr\tstatus\n\n";
  const std::string cierre = "\n---------------------------------------------------------------------";
  Watchdog_visible perro(10, 5301);
  CaptureStdout();
  perro.propiedades();
  EXPECT_EQ(GetCapturedStdout(), cabecera + cierre);
  Control_prueba motor(50, &perro), suspension(50, &perro);
  perro.registrar(&motor, 20, true);
  perro.registrar(&suspension, 2, false);
  perro.pasadas(3);
  motor.actualiza();
  CaptureStdout();
  perro.propiedades();
  EXPECT_EQ(GetCapturedStdout(), cabecera +
                                     "1\t1101\t\tSI\t50\t0\t20\tNO\t0\tOK\n"
                                     "2\t1101\t\tNO\t50\t3\t2\tSI\t0\tOK\n" +
                                     cierre);
  // A running controller held in its period: stopping, then, once joined, stopped.
  Watchdog_visible perro_2(20, 5101);
  Control_prueba retenido(50, nullptr);
  perro_2.registrar(&retenido, 1, true);
  retenido.en_periodo.cerrar();
  ASSERT_EQ(retenido.inicia(), 0);
  ASSERT_TRUE(espera([&] { return retenido.en_espera.load() >= 2; }));
  perro_2.pasadas(2);
  CaptureStdout();
  perro_2.propiedades();
  EXPECT_EQ(GetCapturedStdout(), cabecera + "1\t1101\t\tSI\t50\t2\t1\tSI\t0\tDETENIENDOSE\n" + cierre);
  retenido.en_periodo.abrir();
  ASSERT_TRUE(pasa_hasta(perro_2, 2));
  CaptureStdout();
  perro_2.propiedades();
  EXPECT_EQ(GetCapturedStdout(), cabecera + "1\t1101\t\tSI\t50\t2\t1\tSI\t0\tDETENIDO\n" + cierre);
}

// A console stop, start or pause racing the forced stop: exactly one stop wins,
// the controller never escapes supervision, and every join returns.
TEST(ControlWatchdog, ConsolaContraDetencionForzada) {
  enum class Orden { detener, iniciar, pausar };
  for (Orden orden : {Orden::detener, Orden::iniciar, Orden::pausar}) {
    for (int ronda = 0; ronda < 150; ++ronda) {
      Watchdog_visible perro(20, 5101);
      Control_prueba control(2000, nullptr);
      perro.registrar(&control, 1, true);
      perro.pasadas(1);
      if (orden != Orden::iniciar) {
        ASSERT_EQ(control.inicia(), 0);
      }
      std::atomic<bool> salida{false};
      std::thread vigilante([&] {
        while (!salida.load()) {
        }
        perro.pasadas(1);
      });
      CaptureStderr();
      salida.store(true);
      int resultado = -1;
      if (orden == Orden::detener) {
        std::thread& hilo = control.acaba(resultado);
        if (resultado == 0) hilo.join();
      } else if (orden == Orden::iniciar) {
        resultado = control.inicia();
      } else {
        resultado = control.pausa(true);
      }
      vigilante.join();
      perro.rutina();  // joins whatever the forced stop took over
      // A stop that fell before the first run's set-up found no future.
      const std::string errores = GetCapturedStderr();
      EXPECT_TRUE(errores.empty() || errores == mensaje_sin_estado()) << errores;
      const Watchdog<float>::plantilla_controlador e = perro.entrada();
      EXPECT_EQ(e.status, 2);
      EXPECT_FALSE(control.obtiene_ejecutable());
      EXPECT_FALSE(control.obtiene_ejecucion());
      EXPECT_FALSE(control.obtiene_pausa());
      EXPECT_FALSE(control.hilo_propio()) << "joined by the console or taken over";
      switch (orden) {
        case Orden::detener: EXPECT_NE(resultado == 0, e.err == 0) << "one winner"; break;
        case Orden::iniciar: EXPECT_EQ(resultado == 0, e.err == 0) << "a started thread is taken over"; break;
        case Orden::pausar: EXPECT_EQ(e.err, 0); break;
      }
    }
  }
}
