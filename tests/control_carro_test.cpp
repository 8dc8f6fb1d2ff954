#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/extremo.h"
#include "apoyo/hilos.h"
#include "apoyo/programa.h"
#include "control/controlador_carro_motorizado.h"

namespace {

class Control_visible : public Control_carro {
 public:
  using Control_carro::Control_carro;
  std::uint32_t conteo() const { return conteo_carro.load(); }
  void fija_conteo(std::uint32_t n) { conteo_carro.store(n); }
  bool izquierda() const { return sentido.load(); }
  void para(bool p) { parado.store(p); }
};

// A command as a recorder shows it, with its sign: "+60", "-0".
std::string muestra(float orden) {
  std::ostringstream s;
  s << std::showpos << orden;
  return s.str();
}

const plantilla_datos_carro ninguno;

plantilla_datos_carro con_detectores(unsigned char derecho, unsigned char izquierdo) {
  plantilla_datos_carro r;
  r.detector_derecho = derecho;
  r.detector_izquierdo = izquierdo;
  return r;
}

// The controller at 50 Hz with the cart's end on port 1 and set points on ports 2
// and 3. What a period delivers is held from the next period's step on.
struct Banco {
  explicit Banco(float tension_dada, float espera_dada, bool izquierda = false)
      : control(50, 1501, nullptr, izquierda), e1(control, 1, carro), e2(control, 2, tension), e3(control, 3, espera) {
    tension.ofrece(tension_dada);
    espera.ofrece(espera_dada);
    periodo(ninguno);  // the set points reach the controller
  }
  // One period with this cart record offered; answers the command of the period.
  float periodo(const plantilla_datos_carro& registro) {
    carro.ofrece(registro);
    carro.modificar_solo_lectura(1, false);
    carro.actualiza();
    tension.actualiza();
    espera.actualiza();
    control.actualiza();
    carro.modificar_solo_lectura(1, true);  // reads without offering again
    carro.actualiza();
    return carro.recibido<float>();
  }
  // The commands of a run of periods, the record shown only in the first.
  std::vector<std::string> ordenes(const plantilla_datos_carro& primero, int n) {
    std::vector<std::string> salida{muestra(periodo(primero))};
    while (static_cast<int>(salida.size()) < n) salida.push_back(muestra(periodo(ninguno)));
    return salida;
  }
  Control_visible control;
  Extremo carro{4, 16, 4}, tension = fuente(), espera = fuente();
  Enlace e1, e2, e3;
};

// The record showing the right detector for one period: seen in the next step, it
// starts a wait that runs on whatever the detectors show, ends with one -0.0 and
// turns the cart; the left detector does the same the other way.
TEST(ControlCarro, VaivenConSuEspera) {
  struct Caso {
    float espera;
    std::vector<std::string> derecha, izquierda;
  } casos[] = {
      {0, {"+60", "-0", "-60", "-60"}, {"-60", "-0", "+60", "+60"}},
      {2, {"+60", "+0", "+0", "-0", "-60"}, {"-60", "+0", "+0", "-0", "+60"}},
      {2.7f, {"+60", "+0", "+0", "-0", "-60"}, {"-60", "+0", "+0", "-0", "+60"}},
  };
  for (const Caso& c : casos) {
    Banco banco(60, c.espera);
    const int n = static_cast<int>(c.derecha.size());
    EXPECT_EQ(banco.ordenes(con_detectores(1, 0), n), c.derecha) << c.espera;
    EXPECT_TRUE(banco.control.izquierda());
    EXPECT_EQ(banco.ordenes(con_detectores(0, 1), n), c.izquierda) << c.espera;
    EXPECT_FALSE(banco.control.izquierda());
    EXPECT_EQ(banco.control.conteo(), 0u);
  }
}

// The count is espera truncated to 64 bits and taken modulo 2^32; without a 64-bit
// integer part it is 0. A wait ends in the period that finds conteo_carro at it.
TEST(ControlCarro, CuentaDeEspera) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Caso {
    float espera;
    std::uint32_t cuenta;
  } casos[] = {
      {2.7f, 2},
      {-1.0f, 4294967295u},
      {-2.7f, 4294967294u},
      {4294967040.0f, 4294967040u},  // 2^32 - 256, the largest float below 2^32
      {4294967808.0f, 512},          // 2^32 + 512
      {-4294967808.0f, 4294966784u},
      {nan, 0},
      {inf, 0},
      {-inf, 0},
      {0x1p63f, 0},
      {-0x1p63f, 0},
      {1e30f, 0},
      {0x1.fffffep62f, 0},  // below 2^63, a multiple of 2^32
  };
  for (const Caso& c : casos) {
    Banco banco(60, c.espera);
    if (c.cuenta == 0) {
      EXPECT_EQ(muestra(banco.periodo(con_detectores(1, 0))), "+60") << c.espera;
    } else {
      // One short of the count: the wait goes on.
      banco.control.fija_conteo(c.cuenta - 1);
      EXPECT_EQ(muestra(banco.periodo(ninguno)), "+0") << c.espera;
      EXPECT_EQ(banco.control.conteo(), c.cuenta) << c.espera;
    }
    // At the count: the reversal.
    EXPECT_EQ(muestra(banco.periodo(ninguno)), "-0") << c.espera;
    EXPECT_EQ(banco.control.conteo(), 0u) << c.espera;
    EXPECT_TRUE(banco.control.izquierda()) << c.espera;
  }
}

// Only the detector ahead starts a wait; the one behind is ignored, and with both
// set the one ahead counts.
TEST(ControlCarro, SoloCuentaElDetectorDeDelante) {
  struct Caso {
    bool izquierda;
    unsigned char derecho, izquierdo;
    const char* orden;
  } casos[] = {
      {false, 1, 0, "+0"}, {false, 0, 1, "+60"}, {false, 1, 1, "+0"}, {false, 7, 0, "+0"},
      {true, 0, 1, "+0"},  {true, 1, 0, "-60"},  {true, 1, 1, "+0"},
  };
  for (const Caso& c : casos) {
    Banco banco(60, 5, c.izquierda);
    banco.periodo(con_detectores(c.derecho, c.izquierdo));
    EXPECT_EQ(muestra(banco.periodo(ninguno)), c.orden) << c.izquierda << " " << int(c.derecho) << int(c.izquierdo);
  }
}

// The sign given to the magnitude is ignored; a NaN passes through.
TEST(ControlCarro, MagnitudSinSigno) {
  struct Caso {
    float tension;
    bool izquierda;
    const char* orden;
  } casos[] = {{60, false, "+60"}, {-60, false, "+60"}, {60, true, "-60"}, {-60, true, "-60"}};
  for (const Caso& c : casos) {
    Banco banco(c.tension, 5, c.izquierda);
    EXPECT_EQ(muestra(banco.periodo(ninguno)), c.orden) << c.tension << " " << c.izquierda;
  }
  Banco banco(std::numeric_limits<float>::quiet_NaN(), 5);
  EXPECT_TRUE(std::isnan(banco.periodo(ninguno)));
}

// The user's stop gives +0.0 but lets a wait run to its reversal; clearing it
// drives on in the current direction.
TEST(ControlCarro, ParadoDuranteUnaEspera) {
  Banco banco(60, 2);
  banco.control.para(true);
  EXPECT_EQ(banco.ordenes(ninguno, 2), (std::vector<std::string>{"+0", "+0"}));
  EXPECT_EQ(banco.ordenes(con_detectores(1, 0), 4), (std::vector<std::string>{"+0", "+0", "+0", "-0"}));
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "+0");
  banco.control.para(false);
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "-60");
  // Stopped in the middle of a run: the direction stays.
  banco.control.para(true);
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "+0");
  banco.control.para(false);
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "-60");
}

// A wait count lowered below the periods already counted does not end the wait;
// raising it again ends it when the count is reached.
TEST(ControlCarro, EsperaRebajadaAMitad) {
  Banco banco(60, 5);
  EXPECT_EQ(banco.ordenes(con_detectores(1, 0), 4), (std::vector<std::string>{"+60", "+0", "+0", "+0"}));
  banco.espera.ofrece(1.0f);
  EXPECT_EQ(banco.ordenes(ninguno, 3), (std::vector<std::string>{"+0", "+0", "+0"}));
  EXPECT_EQ(banco.control.conteo(), 6u);
  banco.espera.ofrece(8.0f);
  EXPECT_EQ(banco.ordenes(ninguno, 3), (std::vector<std::string>{"+0", "+0", "-0"}));
}

// Any non-zero alarm byte raises the latched device alarm; the shuttle goes on.
TEST(ControlCarro, AlarmaDelCarro) {
  Banco banco(60, 5);
  plantilla_datos_carro alarma;
  alarma.alarma = 0x40;
  banco.periodo(alarma);
  EXPECT_FALSE(banco.control.obtiene_alarma());
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "+60");
  EXPECT_TRUE(banco.control.obtiene_alarma());
  EXPECT_EQ(muestra(banco.periodo(ninguno)), "+60");
  EXPECT_TRUE(banco.control.obtiene_alarma());
}

// Started, the controller runs its own step on its thread and reports the end of
// the run through the future the watchdog takes over.
TEST(ControlCarro, EnSuHilo) {
  Banco banco(60, 5);
  ASSERT_EQ(banco.control.inicia(), 0);
  EXPECT_TRUE(espera([&] {
    banco.carro.actualiza();
    return banco.carro.recibido<float>() == 60;
  }));
  int error = -1;
  std::thread hilo;
  std::future<unsigned long> futuro;
  banco.control.acaba_forzado(error, hilo, futuro);
  ASSERT_EQ(error, 0);
  hilo.join();
  ASSERT_TRUE(futuro.valid());
  EXPECT_EQ(futuro.get(), valor_finalizacion);
}

// ------------------------------------------------------------ screen

std::string pantalla(bool parado, bool izquierda, const char* conteo) {
  return std::string("\n\n-------- PROPIEDADES DEL DISPOSITIVO CONTROLADOR CARRO --------------\n\n") +
         "\t\tParado:\t\t" + (parado ? "SI" : "NO") + "\n\n\t\tSentido:\t" + (izquierda ? "IZQUIERDA" : "DERECHA") +
         "\n\t\tConteo carro (si llegó a un detector):\t" + conteo +
         (parado ? "\n\n\n\t1) Continuar el movimiento del carro" : "\n\n\n\t1) Detener el carro") +
         "\n\n\t0) Salir\n\n---------------------------------------------------------------------\n\n\n"
         "\n\nSeleccione opción -> ";
}

// The fixture opens the screen of a controller going right, then, turned left and
// two periods into a wait, once more: the second screen shows the stop the first
// one left and the count of the wait.
TEST(ControlPantallaCarro, DetenerYContinuar) {
  const std::string derecha = pantalla(false, false, "0"), derecha_parado = pantalla(true, false, "0");
  const std::string izquierda = pantalla(false, true, "2"), izquierda_parado = pantalla(true, true, "2");
  struct Caso {
    const char* nombre;
    std::string entrada, salida;
  } casos[] = {
      {"1 alterna la parada y el texto de la opcion", "1\n1\n1\n0\n0\n",
       derecha + derecha_parado + derecha + derecha_parado + izquierda_parado},
      {"otro numero, tambien negativo, muestra otra vez", "7\n-1\n0\n1\n0\n",
       derecha + derecha + derecha + izquierda + izquierda_parado},
      {"unas letras salen y descartan la linea", "x 1\n0\n", derecha + izquierda},
      {"un numero de mas de 32 bits sale", "4294967296\n1\n0\n", derecha + izquierda + izquierda_parado},
      {"el fin de la entrada sale", "1", derecha + derecha_parado + izquierda_parado},
      {"sin entrada", "", derecha + izquierda},
  };
  for (const Caso& c : casos) {
    const Resultado r = ejecuta(fixture("pantalla_carro"), c.entrada);
    EXPECT_EQ(r.estado, 0) << c.nombre;
    EXPECT_EQ(r.salida, c.salida) << c.nombre;
    EXPECT_EQ(r.errores, "") << c.nombre;
  }
}

}  // namespace
