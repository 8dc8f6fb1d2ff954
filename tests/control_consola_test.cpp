#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "apoyo/proceso.h"

namespace {

const std::string programa = std::string(FIXTURES) + "/control_consola";

std::string pantalla_pid(const std::string& P, const std::string& I, const std::string& D, bool editable) {
  std::string s = "\n\n-------- PROPIEDADES DEL CONTROLADOR PID ----------------------------\n\n\t\tP:\t" + P +
                  "\n\t\tI:\t" + I + "\n\t\tD:\t" + D;
  if (editable)
    s += "\n\n\t1) Modificar valor P\n\t2) Modificar valor I\n\t3) Modificar valor D";
  else
    s += "\n\nLos valores no son modificables en este momento, hasta que los procese el dispositivo."
         "\nSi el dispositivo está parado/pausado hay que iniciarlo para hacer efectivos los cambios"
         "\nPulse cualquier valor que no sea 0 para actualizar esta pantalla o 0 para salir.";
  return s + "\n\n\t0) Salir\n\n---------------------------------------------------------------------\n" +
         "\nSeleccione opción -> ";
}

const char* const indicador_dispositivo = "Seleccione opción de dispositivo -> ";
const char* const indicador_pantalla = "Seleccione opción -> ";

// Sends an answer and returns what the program printed up to its next prompt.
std::string responde(Proceso& p, const std::string& respuesta, const char* indicador) {
  const std::size_t desde = p.salida().size();
  p.escribe(respuesta);
  EXPECT_TRUE(p.espera_salida(indicador, desde)) << p.salida().substr(desde);
  return p.salida().substr(desde);
}

// Redraws a screen until it holds texto, with a generous bound.
bool redibuja_hasta(Proceso& p, const std::string& respuesta, const char* indicador, const std::string& texto) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < fin) {
    if (responde(p, respuesta, indicador).find(texto) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

// Before a start the gains are shown but not offered: any number redraws, 0 and
// an unreadable answer leave.
TEST(ControlConsola, PantallaPIDSinArrancar) {
  const Resultado r = ejecuta(programa, "1\n1\n5\n0\n1\nxyz\n0\n0\n");
  EXPECT_EQ(r.estado, 0);
  const std::string rechazo = pantalla_pid("1", "1.5", "0", false);
  const std::string menu = "\n\nMENU DE DISPOSITIVO ------------ ID=1101";
  EXPECT_NE(r.salida.find(rechazo + rechazo + menu), std::string::npos) << r.salida;
  const std::size_t segunda = r.salida.find(rechazo + menu);
  EXPECT_NE(r.salida.find(rechazo + menu, segunda + 1), std::string::npos) << "unreadable answer leaves";
  EXPECT_NE(r.salida.find("\nSalida de la prueba\n"), std::string::npos);
}

// A change shows as pending until the running controller's next step adopts it;
// an unreadable gain is stored as 0.
TEST(ControlConsola, EdicionDeGananciasEnMarcha) {
  Proceso p(programa);
  ASSERT_TRUE(p.espera_salida("-> "));
  responde(p, "1\n3\n", indicador_dispositivo);
  EXPECT_NE(responde(p, "1\n", indicador_pantalla).find(pantalla_pid("1", "1.5", "0", true)), std::string::npos);
  EXPECT_NE(responde(p, "2\n", "-> ").find("\n\nIntroduzca nuevo valor I -> "), std::string::npos);
  const std::string tras_cambio = responde(p, "0.75\n", indicador_pantalla);
  EXPECT_TRUE(tras_cambio == pantalla_pid("1", "0.75", "0", false) ||
              tras_cambio == pantalla_pid("1", "0.75", "0", true))
      << tras_cambio;
  EXPECT_TRUE(redibuja_hasta(p, "9\n", indicador_pantalla, pantalla_pid("1", "0.75", "0", true)));
  EXPECT_NE(responde(p, "1\n", "-> ").find("\n\nIntroduzca nuevo valor P -> "), std::string::npos);
  EXPECT_NE(responde(p, "abc\n", indicador_pantalla).find("\t\tP:\t0\n"), std::string::npos);
  EXPECT_TRUE(redibuja_hasta(p, "9\n", indicador_pantalla, pantalla_pid("0", "0.75", "0", true)));
  p.escribe("0\n0\n0\n");
  EXPECT_EQ(p.termina(), 0);
}

// End of input at a gain prompt stores nothing and leaves the screen at once,
// without drawing it again.
TEST(ControlConsola, FinDeEntradaEnUnaGanancia) {
  const Resultado r = ejecuta(programa, "1\n3\n1\n1\n");
  EXPECT_EQ(r.estado, 0);
  const std::string tras = "\n\nIntroduzca nuevo valor P -> \n\nMENU DE DISPOSITIVO ------------ ID=1101";
  EXPECT_NE(r.salida.find(tras), std::string::npos) << r.salida;
}

// Start all starts the controller before the watchdog: its entry stays supervised.
TEST(ControlConsola, WatchdogConTodoArrancado) {
  Proceso p(programa);
  ASSERT_TRUE(p.espera_salida("-> "));
  responde(p, "3\n", "-> ");
  responde(p, "2\n", indicador_dispositivo);
  const std::string pantalla = responde(p, "1\n", indicador_dispositivo);
  const std::string antes =
      "\n\n-------- PROPIEDADES DEL WATCHDOG -----------------------------------\n\n"
      "Controlador\tid\tDetener\tfmuestreo\tconteo\tmax.conteo\talarma\terr\tstatus\n\n"
      "1\t1101\t\tSI\t50\t";
  const std::string despues =
      "\t20\tNO\t0\tOK\n\n---------------------------------------------------------------------\n\nMENU DE DISPOSITIVO";
  ASSERT_EQ(pantalla.compare(0, antes.size(), antes), 0) << pantalla;
  // The count is 0 or 1 on an idle machine; only a stalled one would show more.
  const std::size_t fin_conteo = pantalla.find_first_not_of("0123456789", antes.size());
  EXPECT_GT(fin_conteo, antes.size()) << pantalla;
  EXPECT_EQ(pantalla.compare(fin_conteo, despues.size(), despues), 0) << pantalla;
  p.escribe("0\n0\n");
  EXPECT_EQ(p.termina(), 0);
}

// A controller never started, or paused while the watchdog counts, is stopped for
// good after 21 silent passes; the console then shows it unstartable and exits.
TEST(ControlConsola, WatchdogDetieneAlControladorCallado) {
  struct Caso {
    const char* preparacion;  // answers that leave the watchdog's device menu open
    const char* fila;
  } casos[] = {
      {"2\n3\n", "1\t1101\t\tSI\t50\t21\t20\tSI\t-1\tDETENIDO\n"},         // only the watchdog started
      {"3\n1\n4\n0\n2\n", "1\t1101\t\tSI\t50\t21\t20\tSI\t0\tDETENIDO\n"},  // controller paused
  };
  for (const Caso& c : casos) {
    Proceso p(programa);
    ASSERT_TRUE(p.espera_salida("-> "));
    p.escribe(c.preparacion);
    EXPECT_TRUE(redibuja_hasta(p, "1\n", indicador_dispositivo, "DETENIDO")) << p.salida();
    EXPECT_NE(responde(p, "1\n", indicador_dispositivo).find(c.fila), std::string::npos) << c.preparacion;
    const std::string menu = responde(p, "0\n", "-> ");
    EXPECT_NE(menu.find("  1)\t1101\t50\t\tNO NO NO NO\t"), std::string::npos) << menu;
    EXPECT_NE(menu.find("  2)\t5101\t20\t\tSI SI NO SI\t"), std::string::npos) << menu;
    p.escribe("0\n");
    EXPECT_EQ(p.termina(), 0);
    EXPECT_NE(p.salida().find("\n\nDeteniendo hilos... OK"), std::string::npos);
  }
}
