#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "apoyo/proceso.h"

// The DC motor loop as a user runs it: sim_motor and reg_motor in two "terminals"
// sharing one working directory.
namespace {

const std::string sim_motor = std::string(BINARIOS) + "/sim_motor";
const std::string reg_motor = std::string(BINARIOS) + "/reg_motor";
const std::string indicador = "Seleccione opción (puede ser un dispositivo o un comando general -> ";
const int id_bus = 3101;

std::string cabecera() {
  return "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
         "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
}

std::string cierre(const char* proceso) {
  return std::string("\n\nDeteniendo hilos... ya estaban detenidos\n\nSalida del menú\n\nSalida del programa ") +
         proceso + "\n";
}

bool cola_existe(const std::string& directorio) {
  const key_t clave = ftok(directorio.c_str(), id_bus);
  return clave != -1 && msgget(clave, 0) != -1;
}

void borra_cola(const std::string& directorio) {
  const key_t clave = ftok(directorio.c_str(), id_bus);
  const int cola = clave == -1 ? -1 : msgget(clave, 0);
  if (cola != -1) msgctl(cola, IPC_RMID, nullptr);
}

// Each test has its own directory, so its own queue; removed whatever happens.
struct Programas : testing::Test {
  DirectorioTemporal dir;
  void TearDown() override { borra_cola(dir.ruta()); }
};

// Opens a device menu, shows its own screen and leaves it; returns where that output starts.
std::size_t muestra(Proceso& p, unsigned opcion) {
  const std::size_t desde = p.salida().size();
  p.escribe(std::to_string(opcion) + "\n1\n0\n");
  // Back in the general menu once its prompt follows the screen.
  EXPECT_TRUE(p.espera_salida("MENU GENERAL", desde));
  EXPECT_TRUE(p.espera_salida(indicador, p.salida().find("MENU GENERAL", desde)));
  return desde;
}

// Effective writes of a connector's second end (the discretizer), read from its screen.
unsigned escrituras_discretizador(Proceso& p, unsigned opcion) {
  const std::size_t desde = muestra(p, opcion);
  const std::string etiqueta = "Nº escrituras efectivas:\t";
  const std::size_t i = p.salida().find(etiqueta, desde);
  if (i == std::string::npos) return 0;
  std::istringstream fila(p.salida().substr(i + etiqueta.size()));
  unsigned primer_extremo = 0, segundo_extremo = 0;
  fila >> primer_extremo >> segundo_extremo;
  return fila ? segundo_extremo : 0;
}

// Polls a connector screen until the discretizer has handed over at least n records.
bool espera_escrituras(Proceso& p, unsigned opcion, unsigned n) {
  for (int intento = 0; intento < 600; ++intento) {
    if (escrituras_discretizador(p, opcion) >= n) return true;
    usleep(100000);
  }
  return false;
}

// Polls the bus screen until the link record's "Cabec.Recibida" row reads as given.
bool espera_cabecera(Proceso& p, unsigned opcion_bus, const std::string& fila) {
  for (int intento = 0; intento < 600; ++intento) {
    const std::size_t desde = muestra(p, opcion_bus);
    if (p.salida().find(fila, desde) != std::string::npos) return true;
    usleep(100000);
  }
  return false;
}

// Alarm column of every device row ("  N)\tid\tHz\t\tE1 E2 PA AL\t...") of the last
// general menu printed.
std::string alarmas_del_ultimo_menu(const std::string& salida) {
  std::istringstream menu(salida.substr(salida.rfind("MENU GENERAL")));
  std::string linea, alarmas;
  while (std::getline(menu, linea)) {
    const std::size_t estados = linea.find("\t\t");
    if (linea.compare(0, 2, "  ") != 0 || estados == std::string::npos || linea.size() < estados + 13) continue;
    alarmas += linea.substr(estados + 11, 2);
  }
  return alarmas;
}

}  // namespace

TEST_F(Programas, PrimeraPantallaYCierreDeSimMotor) {
  const Resultado r = ejecuta(sim_motor, "", dir.ruta());
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, cabecera() +
                          "  1)\t2102\t10\t\tSI NO NO NO\t0\tPar_resistente\n"
                          "  2)\t2103\t500\t\tSI NO NO NO\t0\tMotor\n"
                          "  3)\t6102\t0\t\tNO NO NO NO\t0\tconector par_mot\n"
                          "  4)\t6101\t0\t\tNO NO NO NO\t0\tconector mot_dis\n"
                          "  5)\t4101\t50\t\tSI NO NO NO\t0\tDiscretizador motor\n"
                          "  6)\t3101\t0\t\tNO NO NO NO\t0\tBus\n"
                          "\n\n  7) Iniciar todos los dispositivos \n  8) Actualizar lista \n\n"
                          "  0) Salir del programa\n\n" +
                          indicador + cierre("PLANTA"));
  EXPECT_FALSE(cola_existe(dir.ruta()));  // no link: the queue goes with the process
}

TEST_F(Programas, PrimeraPantallaYCierreDeRegMotor) {
  const Resultado r = ejecuta(reg_motor, "", dir.ruta());
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, cabecera() +
                          "  1)\t6101\t0\t\tNO NO NO NO\t0\tconector control-motor\n"
                          "  2)\t6102\t0\t\tNO NO NO NO\t0\tconector consigna-control\n"
                          "  3)\t4101\t50\t\tSI NO NO NO\t0\tDiscretizador controlador\n"
                          "  4)\t1101\t50\t\tSI NO NO NO\t0\tControlador motorcc\n"
                          "  5)\t5101\t20\t\tSI NO NO NO\t0\tWatchdog-motorcc\n"
                          "  6)\t2101\t1\t\tSI NO NO NO\t0\tConsigna de entrada\n"
                          "  7)\t3101\t0\t\tNO NO NO NO\t0\tBus\n"
                          "\n\n  8) Iniciar todos los dispositivos \n  9) Actualizar lista \n\n"
                          "  0) Salir del programa\n\n" +
                          indicador + cierre("CONTROL"));
  EXPECT_FALSE(cola_existe(dir.ruta()));
}

TEST_F(Programas, ElLazoDelMotorEnlazaFuncionaYSeCierraEnOrden) {
  Proceso planta(sim_motor, dir.ruta());
  Proceso control(reg_motor, dir.ruta());
  ASSERT_TRUE(planta.espera_salida(indicador));
  ASSERT_TRUE(control.espera_salida(indicador));
  planta.escribe("7\n");  // start all
  control.escribe("8\n");
  ASSERT_TRUE(planta.espera_salida("Iniciando > ID4101  \n"));
  ASSERT_TRUE(control.espera_salida("Iniciando > ID2101  \n"));

  // Both discretizers hand records to their devices: voltages to the motor, and
  // two seconds' worth of motor records (50 Hz) to the controller.
  EXPECT_TRUE(espera_escrituras(planta, 4, 1));
  EXPECT_TRUE(espera_escrituras(control, 1, 100));
  EXPECT_TRUE(espera_escrituras(planta, 4, 100));
  EXPECT_EQ(alarmas_del_ultimo_menu(planta.salida()), "NONONONONONO");
  EXPECT_EQ(alarmas_del_ultimo_menu(control.salida()), "NONONONONONONO");

  // The plant leaves first: it closes the link and leaves the queue to the controller...
  planta.escribe("0\n");
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_NE(planta.salida().find("\n\nDeteniendo hilos... OK\n\nSalida del menú\n\nSalida del programa PLANTA\n"),
            std::string::npos);
  EXPECT_TRUE(cola_existe(dir.ruta()));
  // ...whose discretizer takes the closing message and drops back to the handshake,
  EXPECT_TRUE(espera_cabecera(control, 7, "Cabec.Recibida:\t\t\tNO"));
  // so leaving with no link up, the controller removes the queue.
  control.escribe("0\n");
  EXPECT_EQ(control.termina(), 0);
  EXPECT_NE(control.salida().find("\n\nDeteniendo hilos... OK\n\nSalida del menú\n\nSalida del programa CONTROL\n"),
            std::string::npos);
  EXPECT_FALSE(cola_existe(dir.ruta()));
  EXPECT_EQ(planta.errores() + control.errores(), "");
}
