#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "apoyo/catalogo.h"
#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// Every program of the system as a user first meets it: its general menu, starting
// everything, and leaving, each in a working directory of its own.
namespace {

// The first general menu, every device stopped and nothing run yet, up to its prompt.
std::string primer_menu(const ProgramaDelSistema& c) {
  std::string menu =
      "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
      "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
  unsigned opcion = 0;
  for (const FilaInicial& f : c.filas)
    menu += "  " + std::to_string(++opcion) + ")\t" + std::to_string(f.id) + "\t" + std::to_string(f.hz) + "\t\t" +
            (f.hz != 0 ? "SI" : "NO") + " NO NO NO\t0\t" + f.nombre + "\n";
  return menu + "\n\n  " + std::to_string(opcion + 1) + ") Iniciar todos los dispositivos \n  " +
         std::to_string(opcion + 2) + ") Actualizar lista \n\n  0) Salir del programa\n\n" + indicador_general;
}

std::string salida(const ProgramaDelSistema& c, const char* detencion) {
  return std::string("\n\nDeteniendo hilos... ") + detencion + "\n\nSalida del menú\n\nSalida del programa " +
         c.proceso + "\n";
}

class TodosLosProgramas : public ::testing::TestWithParam<ProgramaDelSistema> {};

bool acaba_en(const std::string& texto, const std::string& final) {
  return texto.size() >= final.size() && texto.compare(texto.size() - final.size(), final.size(), final) == 0;
}

// Where a program is when the signal comes.
struct Senal {
  int numero;
  const char* nombre;
  bool en_menu_de_dispositivo;  // else at the general menu
} const senales[] = {
    {SIGINT, "SIGINT_en_el_menu_general", false},
    {SIGTERM, "SIGTERM_en_un_menu_de_dispositivo", true},
};

void PrintTo(const Senal& s, std::ostream* os) { *os << s.nombre; }

// A program's data files: one per recorder row, named after the process kind and its id.
struct Archivo {
  unsigned opcion;
  std::string nombre;
};

std::vector<Archivo> archivos(const ProgramaDelSistema& c) {
  std::vector<Archivo> lista;
  for (unsigned i = 0; i < c.filas.size(); ++i)
    if (std::string(c.filas[i].nombre).rfind("Grabador", 0) == 0)
      lista.push_back({i + 1, std::string(c.proceso) + "_ID" + std::to_string(c.filas[i].id) + ".dat"});
  return lista;
}

// True when every thread of the process but its first blocks the three signals that end a
// program: only the console's thread may take them.
bool solo_la_consola_toma_las_senales(pid_t pid) {
  const unsigned long bloqueadas = (1ul << (SIGINT - 1)) | (1ul << (SIGTERM - 1)) | (1ul << (SIGHUP - 1));
  const std::string tareas = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& tarea : std::filesystem::directory_iterator(tareas)) {
    if (tarea.path().filename() == std::to_string(pid)) continue;
    std::ifstream estado(tarea.path() / "status");
    for (std::string linea; std::getline(estado, linea);)
      if (linea.rfind("SigBlk:", 0) == 0 && (std::stoul(linea.substr(7), nullptr, 16) & bloqueadas) != bloqueadas)
        return false;
  }
  return true;
}

class SenalEnCadaPrograma : public ::testing::TestWithParam<std::tuple<ProgramaDelSistema, Senal>> {};

}  // namespace

// At the end of standard input the program leaves as after the answer 0.
TEST_P(TodosLosProgramas, PrimeraPantallaYSalidaAlFinDeLaEntrada) {
  const ProgramaDelSistema& c = GetParam();
  Puesto puesto(buses(c));
  const Resultado r = ejecuta(programa(c.programa), "", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, c.previo + primer_menu(c) + salida(c, "ya estaban detenidos"));
  EXPECT_EQ(r.errores, "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no peer: the queue goes with the process
}

TEST_P(TodosLosProgramas, IniciarTodosYSalirConTodoEnMarcha) {
  const ProgramaDelSistema& c = GetParam();
  Puesto puesto(buses(c));
  Programa p(programa(c.programa), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  std::string anuncio = "\nArrancando todos los dispositivos...\n";
  for (int id : c.inicio) anuncio += "Iniciando > ID" + std::to_string(id) + "  \n";
  const std::string inicio = p.responde(std::to_string(c.filas.size() + 1) + "\n", indicador_general);
  EXPECT_EQ(inicio.substr(0, inicio.find("\n\nMENU GENERAL")), anuncio);

  EXPECT_EQ(p.responde("0\n", salida(c, "OK")), salida(c, "OK"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(p.errores(), "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Tabla, TodosLosProgramas, ::testing::ValuesIn(programas_del_sistema),
                         [](const ::testing::TestParamInfo<ProgramaDelSistema>& info) {
                           return std::string(info.param.programa);
                         });

// Ctrl-C, kill or a closed terminal with every device running: the program leaves exactly
// as after the answer 0, wherever the user was. Its recorders write their files and, with
// no link up, its queue goes.
TEST_P(SenalEnCadaPrograma, SaleComoConLaRespuestaCero) {
  const ProgramaDelSistema& c = std::get<0>(GetParam());
  const Senal& s = std::get<1>(GetParam());
  Puesto puesto(buses(c));
  Programa p(programa(c.programa), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  inicia_todos(p);
  EXPECT_TRUE(solo_la_consola_toma_las_senales(p.pid()));
  // The rows each recorder has taken so far: its file holds at least these.
  std::vector<long long> filas;
  for (const Archivo& a : archivos(c)) {
    EXPECT_TRUE(espera_numero(p, a.opcion, "Filas creadas: ", 0, 1));
    filas.push_back(numero(muestra(p, a.opcion), "Filas creadas: "));
  }
  if (s.en_menu_de_dispositivo) p.responde("1\n", indicador_dispositivo);

  const std::string cierre = p.recibe_senal(s.numero, salida(c, "OK"));
  if (s.en_menu_de_dispositivo)
    EXPECT_TRUE(acaba_en(cierre, indicador_general + salida(c, "OK"))) << cierre;
  else
    EXPECT_EQ(cierre, salida(c, "OK"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(p.errores(), "");
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  for (std::size_t i = 0; i < archivos(c).size(); ++i) {
    const Datos datos = lee_datos(puesto.ruta() + "/" + archivos(c)[i].nombre);
    EXPECT_EQ(datos.cabecera.size(), 2u) << archivos(c)[i].nombre;
    EXPECT_GE(static_cast<long long>(datos.filas.size()), filas[i]) << archivos(c)[i].nombre;
  }
}

INSTANTIATE_TEST_SUITE_P(Tabla, SenalEnCadaPrograma,
                         ::testing::Combine(::testing::ValuesIn(programas_del_sistema), ::testing::ValuesIn(senales)),
                         [](const ::testing::TestParamInfo<std::tuple<ProgramaDelSistema, Senal>>& info) {
                           return std::string(std::get<0>(info.param).programa) + "_" +
                                  std::get<1>(info.param).nombre;
                         });

// An answer still being typed when the terminal closes is not applied: the voltage screen
// of sim_carro_abierto leaves without storing it, so it never shows the new value.
TEST(Senales, UnValorAMedioEscribirNoSeAplica) {
  Puesto puesto({3401});
  Programa p(programa("sim_carro_abierto"), puesto);
  ASSERT_TRUE(p.espera(indicador_general));
  p.responde("1\n", indicador_dispositivo);
  p.responde("1\n", indicador_pantalla);
  p.responde("1\n", "Introduzca nuevo valor constante -> ");
  ASSERT_TRUE(p.teclea("9"));
  const std::string cierre = p.recibe_senal(SIGHUP, "\n\nSalida del programa PLANTA\n");
  EXPECT_EQ(cierre.find("PROPIEDADES DEL DISPOSITIVO NUMERO CONSTANTE"), std::string::npos) << cierre;
  EXPECT_TRUE(acaba_en(cierre, "\n\nDeteniendo hilos... ya estaban detenidos\n\nSalida del menú\n\nSalida del programa PLANTA\n"));
  EXPECT_EQ(p.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}
