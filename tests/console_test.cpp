#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "apoyo/hilos.h"
#include "apoyo/programa.h"
#include "console/interactivo.h"

// The demo console registers: 1) id 11 at 10 Hz "lento", 2) id 12 at 200 Hz "rapido",
// 3) connector 13 "enlace", 4) id 14 at 0 Hz "inerte".
namespace {

const std::string demo = fixture("consola_demo");

const std::string indicador = indicador_general;
const std::string fin_demo = "\nSalida de la demo\n";

std::string cierre(bool alguno) {
  return std::string("\n\nDeteniendo hilos... ") + (alguno ? "OK" : "ya estaban detenidos") +
         "\n\nSalida del menú\n" + fin_demo;
}

// A device row of the general menu: "  " option ")\t" id "\t" frequency "\t\t" flags "\t" time "\t" name.
bool es_fila(const std::string& linea) {
  const std::size_t parentesis = linea.find(")\t");
  if (linea.compare(0, 2, "  ") != 0 || parentesis == std::string::npos || parentesis <= 2) return false;
  return linea.find_first_not_of("0123456789", 2) == parentesis;
}

// The run time lies between the fifth and the sixth tab of a device row.
std::string oculta_tiempo(std::string linea) {
  if (!es_fila(linea)) return linea;
  std::size_t desde = 0;
  int tabs = 0;
  for (std::size_t i = 0; i < linea.size(); ++i) {
    if (linea[i] != '\t') continue;
    if (++tabs == 5) desde = i + 1;
    if (tabs == 6) return linea.replace(desde, i - desde, "T");
  }
  return linea;
}

// The run-time column is the only one that depends on timing.
std::string enmascara(const std::string& texto) {
  std::string resultado;
  for (std::size_t inicio = 0; inicio < texto.size();) {
    std::size_t fin = texto.find('\n', inicio);
    fin = fin == std::string::npos ? texto.size() : fin + 1;
    resultado += oculta_tiempo(texto.substr(inicio, fin - inicio));
    inicio = fin;
  }
  return resultado;
}

// Flags of the two startable devices; the other two are always "NO NO NO NO".
std::string general(const char* lento, const char* rapido, const std::vector<std::string>& comandos) {
  std::string s =
      "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
      "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
  s += std::string("  1)\t11\t10\t\t") + lento + "\tT\tlento\n";
  s += std::string("  2)\t12\t200\t\t") + rapido + "\tT\trapido\n";
  s += "  3)\t13\t0\t\tNO NO NO NO\tT\tenlace\n";
  s += "  4)\t14\t0\t\tNO NO NO NO\tT\tinerte\n";
  s += "\n\n";
  unsigned numero = 5;
  for (const std::string& c : comandos) s += "  " + std::to_string(numero++) + c;
  s += "  " + std::to_string(numero) + ") Actualizar lista \n\n";
  s += "  0) Salir del programa\n\n";
  return s + indicador;
}

const std::string iniciar = ") Iniciar todos los dispositivos \n";
const std::string detener = ") Detener todos los dispositivos \n";
const std::string pausar = ") Pausar todos los dispositivos \n";
const std::string reanudar = ") Reanudar todos los dispositivos que están pausados \n";

const char* const parado = "SI NO NO NO";
const char* const marcha = "SI SI NO NO";
const char* const pausa = "SI SI SI NO";

std::string dispositivo(int id, const char* nombre, const std::vector<std::string>& comandos) {
  std::string s = "\n\nMENU DE DISPOSITIVO ------------ ID=" + std::to_string(id) + "  Nombre: " + nombre +
                  "-----\n\n  1) Propiedades de este dispositivo \n"
                  "  2) Propiedades de las clases base de este dispositivo \n\n";
  unsigned numero = 3;
  for (const std::string& c : comandos) s += "  " + std::to_string(numero++) + c;
  return s + "\n  0) Salir del menu de dispositivo\n\n" + indicador_dispositivo;
}

void compara(const std::string& entrada, const std::string& esperado) {
  const Resultado r = ejecuta(demo, entrada);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(enmascara(r.salida), esperado);
  EXPECT_EQ(r.errores, "");
}

}  // namespace

TEST(Consola, EntradaVaciaMuestraElMenuUnaVezYSaleEnOrden) {
  compara("", general(parado, parado, {iniciar}) + cierre(false));
}

// Two answers on one line: what follows the first number stays for the next prompt.
TEST(Consola, ArrancarYDetenerTodos) {
  compara("5 5\n0\n", general(parado, parado, {iniciar}) +
                         "\nArrancando todos los dispositivos...\nIniciando > ID11  \nIniciando > ID12  \n" +
                         general(marcha, marcha, {detener, pausar}) +
                         "\nDeteniendo todos los dispositivos...\nDeteniendo > ID11  \nDeteniendo > ID12  \n" +
                         general(parado, parado, {iniciar}) + cierre(false));
}

TEST(Consola, PausarReanudarYEstadosMixtos) {
  // The second 7 is the refresh of a shorter list than the one before: it only redraws.
  const std::string entrada = "5\n1\n4\n0\n7\n7\n6\n0\n";
  compara(entrada,
          general(parado, parado, {iniciar}) +
              "\nArrancando todos los dispositivos...\nIniciando > ID11  \nIniciando > ID12  \n" +
              general(marcha, marcha, {detener, pausar}) +
              dispositivo(11, "lento", {") Detener el dispositivo\n", ") Pausar el dispositivo\n"}) +
              "Pausando > ID11\n" +
              dispositivo(11, "lento", {") Detener el dispositivo\n", ") Reanudar el dispositivo\n"}) +
              general(pausa, marcha, {detener, pausar, reanudar}) +
              "\nRetomando todos los dispositivos pausados...\nReanudando > ID11  \n" +
              general(marcha, marcha, {detener, pausar}) + general(marcha, marcha, {detener, pausar}) +
              "\nPausando todos los dispositivos...\nPausando > ID11  \nPausando > ID12  \n" +
              general(pausa, pausa, {detener, reanudar}) + cierre(true));
}

// The refresh option (N+K+1) is the highest one taken: it redraws the menu; one more only prompts again.
TEST(Consola, RespuestasFueraDeRangoYLetrasRepitenSoloElIndicador) {
  compara("6\n7\nabc\n99999999999\n-1\n0\n", general(parado, parado, {iniciar}) + general(parado, parado, {iniciar}) +
                                                 indicador + indicador + indicador + indicador + cierre(false));
}

// A negative answer lies above every option, whatever its size: the unsigned reading
// must not wrap it onto a device or a command.
TEST(Consola, UnaRespuestaNegativaNoEligeNada) {
  const std::string negativas = "-4294967295\n-4294967291\n-99999999999999999999\n";
  compara(negativas + "-0\n", general(parado, parado, {iniciar}) + indicador + indicador + indicador + cierre(false));
  compara("1\n" + negativas + "0\n0\n",
          general(parado, parado, {iniciar}) + dispositivo(11, "lento", {") Iniciar el dispositivo\n"}) +
              indicador_dispositivo + indicador_dispositivo + indicador_dispositivo +
              general(parado, parado, {iniciar}) + cierre(false));
}

TEST(Consola, DispositivoSinFrecuenciaSoloOfrecePropiedades) {
  compara("3\n3\nxyz\n0\n0\n", general(parado, parado, {iniciar}) + dispositivo(13, "enlace", {}) +
                                   indicador_dispositivo + indicador_dispositivo +
                                   general(parado, parado, {iniciar}) + cierre(false));
}

TEST(Consola, FinDeEntradaEnUnMenuDeDispositivo) {
  compara("1\n3\n", general(parado, parado, {iniciar}) +
                        dispositivo(11, "lento", {") Iniciar el dispositivo\n"}) + "Iniciando > ID11\n" +
                        dispositivo(11, "lento", {") Detener el dispositivo\n", ") Pausar el dispositivo\n"}) +
                        general(marcha, parado, {iniciar, detener, pausar}) + cierre(true));
}

// A plain device prints one section for both options; the connector's two reports
// differ: option 1 is its own, option 2 its base class's.
TEST(Consola, PropiedadesDesdeElMenuDeDispositivo) {
  const Resultado r = ejecuta(demo, "4\n1\n2\n0\n3\n1\n2\n0\n0\n");
  const std::string informe =
      "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 14 | Freq muestreo: 0 Hz | Periodo: 0 seg."
      "\n Tiempo ejecución: 0 seg. \nEjecutable: NO | Ejecución: NO | Pausa: NO | Alarma: NO\n";
  const std::string inerte = dispositivo(14, "inerte", {});
  const std::string propio =
      "\n\n-------- PROPIEDADES DEL CONECTOR -----------------------------------\n\n"
      "\t\tDispositivo en extremo 1\t\tDispositivo en extremo 2\n"
      "\nID:\t\t\t\t0\t\t\t0\nESID:\t\t\t\t0\t\t\t0\nLentrada:\t\t\t0\t\t\t0\nLsalida:\t\t\t0\t\t\t0"
      "\nNº escrituras efectivas:\t0\t\t\t0\nBytes totales:\t\t\t0\t\t\t0"
      "\nFlag escrito/leído:\t\tLEIDO\t\t\tLEIDO\nConteo global de accesos:0\n\n"
      "---------------------------------------------------------------------\n\n\n";
  const std::string base =
      "\nPROPIEDADES DEL DISPOSITIVO:\n \n DISPOSITIVO ID = 13 | Freq muestreo: 0 Hz | Periodo: 0 seg."
      "\n Tiempo ejecución: 0 seg. \nEjecutable: NO | Ejecución: NO | Pausa: NO | Alarma: NO\n";
  const std::string enlace = dispositivo(13, "enlace", {});
  EXPECT_EQ(enmascara(r.salida), general(parado, parado, {iniciar}) + inerte + informe + inerte + informe + inerte +
                                     general(parado, parado, {iniciar}) + enlace + propio + enlace + base + enlace +
                                     general(parado, parado, {iniciar}) + cierre(false));
}

// A second console started after the first must not keep the first one's input open.
TEST(Consola, FinDeEntradaConOtraConsolaAbierta) {
  const Puesto puesto;
  Programa primera(demo, puesto);
  Programa segunda(demo, puesto);
  EXPECT_EQ(primera.termina(), 0);
  EXPECT_EQ(enmascara(primera.salida()), general(parado, parado, {iniciar}) + cierre(false));
  EXPECT_EQ(segunda.termina(), 0);
}

TEST(Consola, SinNadaRegistradoNoHayMenu) {
  Interactivo menu;
  EXPECT_EQ(menu.registro(nullptr, "nada"), -1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(menu.ejecutar(true), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nERROR: No se cargó ningún elemento en el menú interactivo\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

namespace {

// Stops itself when its report is shown, as a watchdog stops a controller behind the
// console's back: the device menu, not refreshed after a report, still offers its commands.
struct Vigilado : Dispositivo {
  Vigilado() : Dispositivo(1000, 21) {}
  void propiedades() override { detiene(*this); }
};

}  // namespace

TEST(Consola, UnaOrdenRechazadaPorEstadoCaducadoAvisa) {
  Vigilado vigilado;
  Interactivo menu;
  ASSERT_EQ(menu.registro(&vigilado, "vigilado"), 0);
  std::istringstream respuestas("2\n1\n1\n4\n3\n1\n3\n0\n0\n");
  std::streambuf* teclado = std::cin.rdbuf(respuestas.rdbuf());
  testing::internal::CaptureStdout();
  menu.ejecutar(false);
  const std::string salida = testing::internal::GetCapturedStdout();
  std::cin.rdbuf(teclado);
  std::cin.clear();
  const std::vector<std::string> en_marcha = {") Detener el dispositivo\n", ") Pausar el dispositivo\n"};
  const std::vector<std::string> parado = {") Iniciar el dispositivo\n"};
  const std::string en_menu = dispositivo(21, "vigilado", en_marcha) + dispositivo(21, "vigilado", en_marcha) +
                              "Pausando > ID21\n\n\tAVISO: No se pudo pausar el dispositivo ID: 21\n" +
                              dispositivo(21, "vigilado", parado) + "Iniciando > ID21\n" +
                              dispositivo(21, "vigilado", en_marcha) + dispositivo(21, "vigilado", en_marcha) +
                              "Deteniendo > ID21\n\n\tAVISO: No se pudo detener el dispositivo ID: 21\n" +
                              dispositivo(21, "vigilado", parado);
  const std::size_t desde = salida.find("\n\nMENU DE DISPOSITIVO");
  const std::size_t hasta = salida.rfind("\n\nMENU GENERAL");
  ASSERT_NE(desde, std::string::npos) << salida;
  ASSERT_NE(hasta, std::string::npos) << salida;
  EXPECT_EQ(salida.substr(desde, hasta - desde), en_menu);
  EXPECT_EQ(salida.substr(salida.rfind("\n\nDeteniendo hilos")),
            "\n\nDeteniendo hilos... ya estaban detenidos\n\nSalida del menú\n");
}
